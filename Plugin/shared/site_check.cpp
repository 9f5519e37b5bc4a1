/*
 * Reads the instruction at a call site, decides whether the site may be patched and words the
 * report when it may not. The range tests work on addresses alone, so a caller can run LiesInCode
 * before it reads any bytes for ReadSiteCall. A decoded target then goes to CheckCallee, and each
 * report ends in the advice that SiteAdvice picks from the row choice.
 */
#include "Plugin/shared/site_check.h"

#include "SFSE/patch/branch_layout.h"

#include <fmt/format.h>

#include <cstring>

// ReadSiteCall copies sizeof(CallPatch) bytes out of an array of kSiteCallSize, so a larger struct
// would read past its end.
static_assert(kSiteCallSize == sizeof(SFSE::CallPatch));

SiteCall ReadSiteCall(std::uint64_t address, const std::array<std::uint8_t, kSiteCallSize>& bytes)
{
	SFSE::CallPatch call;
	std::memcpy(&call, bytes.data(), sizeof call);
	if (call.opcode != SFSE::kCallOpcode) {
		return { call.opcode, std::nullopt };
	}
	return { call.opcode, SFSE::branch_target(address, call.displacement) };
}

bool LiesInCode(const REL::ModuleSegment& code, std::uint64_t address)
{
	// The size test comes first because the unsigned subtraction at the end would wrap for a
	// segment shorter than a call. With a segment at 0x1000 of size 0x100, the last address
	// accepted is 0x10FB, as 0xFB <= 0x100 - 5.
	return code.size >= kSiteCallSize && address >= code.address && address - code.address <= code.size - kSiteCallSize;
}

bool InCode(const REL::ModuleSegment& code, std::uint64_t address)
{
	return address >= code.address && address - code.address < code.size;
}

std::string SiteAdvice(const RowChoice& choice)
{
	// A game with a row of its own counts as the one its sites were found for.
	if (choice.kind != RowChoice::Kind::none) {
		return "the address library does not match this game.";
	}
	const auto game = choice.game.string(".");
	return fmt::format("Vantrel was made for game version {}, but this game is version {}. Look for a Vantrel "
	                   "update for game version {}.",
	    kMadeForGame.string("."), game, game);
}

std::string OutsideCodeReport(const CallSite& site, const RowChoice& choice)
{
	return fmt::format("Patch site {}+{} lies outside the game's code; {}", site.id, site.offset, SiteAdvice(choice));
}

std::string NotACallReport(const CallSite& site, std::uint8_t opcode, const RowChoice& choice)
{
	return fmt::format("Patch site {}+{} does not hold a relative call (found byte 0x{:02X}); {}", site.id, site.offset,
	    opcode, SiteAdvice(choice));
}

CalleeCheck CheckCallee(const REL::ModuleSegment& code, const CallSite& site, std::uint64_t target,
    std::optional<std::uint64_t> callee_offset, const RowChoice& choice)
{
	if (!callee_offset) {
		return { false, fmt::format("Patch site {}+{}: the id {} of its callee is not in the address library; {}",
			                site.id, site.offset, site.callee, SiteAdvice(choice)) };
	}
	// The exact match is tested before the segment, so a target outside the code counts as a hook
	// only when it is not the callee itself.
	if (target == code.proxy_base + *callee_offset) {
		return {};
	}
	if (!InCode(code, target)) {
		return { true, std::nullopt };
	}
	return { false,
		fmt::format("Patch site {}+{} calls rva 0x{:08X} in the game's code, not its callee {} at rva "
		            "0x{:08X}; {}",
		    site.id, site.offset, target - code.proxy_base, site.callee, *callee_offset, SiteAdvice(choice)) };
}
