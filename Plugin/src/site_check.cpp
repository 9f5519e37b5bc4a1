/*
 * Tests whether a site and its call's target lie in the game's code, and words the reports for
 * sites that do not fit. Here the advice closing each report depends on the game's version alone,
 * compared with the one the plugin was made for.
 */
#include "Plugin/src/site_check.h"

#include "Plugin/src/plugin_info.h"
#include "SFSE/patch/branch_layout.h"

#include <fmt/format.h>

bool LiesInCode(const REL::ModuleSegment& code, std::uint64_t address)
{
	constexpr auto kSize = sizeof(SFSE::CallPatch);
	// A segment shorter than a call is ruled out first, or the last subtraction would wrap to a
	// huge limit and let nearly every address pass.
	return code.size >= kSize && address >= code.address && address - code.address <= code.size - kSize;
}

bool InCode(const REL::ModuleSegment& code, std::uint64_t address)
{
	// The lower bound is tested first so that the unsigned difference cannot wrap; the first byte
	// past the segment is already outside.
	return address >= code.address && address - code.address < code.size;
}

std::string SiteAdvice(const REL::Version& game)
{
	if (game == Plugin::kGameVersion) {
		return "the address library does not match this game.";
	}
	return fmt::format("Vantrel was made for game version {}, but this game is version {}. Look for a Vantrel "
	                   "update for game version {}.",
	    Plugin::kGameVersion.string("."), game.string("."), game.string("."));
}

std::string OutsideCodeReport(const CallSite& site, const REL::Version& game)
{
	return fmt::format("Patch site {}+{} lies outside the game's code; {}", site.id, site.offset, SiteAdvice(game));
}

std::string NotACallReport(const CallSite& site, std::uint8_t opcode, const REL::Version& game)
{
	return fmt::format("Patch site {}+{} does not hold a relative call (found byte 0x{:02X}); {}", site.id, site.offset,
	    opcode, SiteAdvice(game));
}

CalleeCheck CheckCallee(const REL::ModuleSegment& code, const CallSite& site, std::uint64_t target,
    std::optional<std::uint64_t> callee_offset, const REL::Version& game)
{
	// This return also guards the dereferences of callee_offset below.
	if (!callee_offset) {
		return { false, fmt::format("Patch site {}+{}: the id {} of its callee is not in the address library; {}",
			                site.id, site.offset, site.callee, SiteAdvice(game)) };
	}
	if (target == code.proxy_base + *callee_offset) {
		return {};
	}
	// A target that is neither the callee nor in the game's code is marked as a hook and carries
	// no report, so the caller may go on.
	if (!InCode(code, target)) {
		return { true, std::nullopt };
	}
	// Subtracting the base makes both addresses comparable: with a base of 0x140000000, a target
	// of 0x140001234 is shown as 0x00001234.
	return { false,
		fmt::format("Patch site {}+{} calls rva 0x{:08X} in the game's code, not its callee {} at rva "
		            "0x{:08X}; {}",
		    site.id, site.offset, target - code.proxy_base, site.callee, *callee_offset, SiteAdvice(game)) };
}
