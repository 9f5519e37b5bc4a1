#include "Plugin/src/hooks.h"

#include "Plugin/shared/call_sites.h"
#include "Plugin/shared/row_choice.h"
#include "Plugin/shared/site_check.h"
#include "Plugin/src/game_root.h"
#include "Plugin/src/patch_log.h"
#include "Plugin/src/path_copies.h"
#include "Plugin/src/plugin_rows.h"
#include "REL/id_database.h"
#include "REL/module.h"
#include "REL/running_game.h"
#include "SFSE/default_trampoline.h"
#include "support/log.h"
#include "support/report.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <span>

// Read by the forwarding thunks, ForwardWithGameRootN through forward_targets[N - 1]; each is in place before
// its site is patched.
extern "C" {
const char* forward_game_root_text = nullptr;
std::uintptr_t forward_targets[4] = {};

void ForwardWithGameRoot1();
void ForwardWithGameRoot2();
void ForwardWithGameRoot3();
void ForwardWithGameRoot4();
}

namespace
{
	// What a site is patched with; where it lies comes from the row for the game.
	struct Replacement
	{
		Site site;
		std::uintptr_t (*address)();       // the replacement's address, which is no compile-time constant
		std::uintptr_t* displaced_target;  // null where the game's own function is not called on
	};

	template <auto function>
	std::uintptr_t AddressOf()
	{
		return reinterpret_cast<std::uintptr_t>(function);
	}

	// Thunk N of forward_thunks.S, with the slot it jumps through.
	template <std::size_t N>
	constexpr Replacement Forwarding(Site site)
	{
		using Thunk = void (*)();
		constexpr Thunk kThunks[] = { ForwardWithGameRoot1, ForwardWithGameRoot2, ForwardWithGameRoot3,
			ForwardWithGameRoot4 };
		static_assert(std::size(kThunks) == std::size(forward_targets));
		return { site, AddressOf<kThunks[N - 1]>, &forward_targets[N - 1] };
	}

	constexpr Replacement kReplacements[] = {
		Forwarding<1>(Site::under_root_1),
		Forwarding<2>(Site::under_root_2),
		Forwarding<3>(Site::under_root_3),
		Forwarding<4>(Site::under_root_4),
		{ Site::motd_media_1, AddressOf<CopyMotdMediaPath>, nullptr },
		{ Site::motd_media_2, AddressOf<CopyMotdMediaPath>, nullptr },
		{ Site::game_root, AddressOf<CopyGameRootPath>, nullptr },
	};

	// Each site in its place in the row, and no two forwarding sites through one slot.
	constexpr bool PairedBySite(std::span<const Replacement> replacements)
	{
		for (std::size_t i = 0; i < replacements.size(); ++i) {
			if (Index(replacements[i].site) != i) {
				return false;
			}
			for (std::size_t j = 0; j < i; ++j) {
				if (replacements[i].displaced_target &&
				    replacements[i].displaced_target == replacements[j].displaced_target) {
					return false;
				}
			}
		}
		return replacements.size() == kSiteCount;
	}
	static_assert(PairedBySite(kReplacements),
	    "kReplacements pairs with the sites by position: each site once, in its order, each thunk once");

	std::uintptr_t Resolve(const CallSite& site)
	{
		return REL::Module::get().base() + REL::IDDatabase::get().id2offset(site.id) + site.offset;
	}

	// The game's 5-byte instruction at the site, as it stands.
	SiteCall ReadCall(std::uintptr_t address)
	{
		std::array<std::uint8_t, kSiteCallSize> bytes;
		std::memcpy(bytes.data(), reinterpret_cast<const void*>(address), bytes.size());
		return ReadSiteCall(address, bytes);
	}

	// Nothing is written until every site is known to hold a relative call, to its
	// callee where the row names one. A site outside the game's code is refused
	// before its bytes are read, as reading there could fault.
	void CheckRelativeCall(
	    const Replacement& replacement, const CallSite& site, std::uintptr_t address, const RowChoice& choice)
	{
		const auto& code = REL::Module::get().segment(REL::SegmentKind::text_exec);
		if (!LiesInCode(code, address)) {
			report_and_terminate(OutsideCodeReport(site, choice));
		}
		const auto call = ReadCall(address);
		if (!call.target) {
			report_and_terminate(NotACallReport(site, call.opcode, choice));
		}
		if (!site.callee) {
			return;
		}
		const auto target = *call.target;
		const auto callee = REL::IDDatabase::get().find_offset(site.callee);
		const auto check = CheckCallee(code, site, target, callee, choice);
		if (check.report) {
			report_and_terminate(*check.report);
		}
		if (check.hook) {
			vlog::warn("site {} ({}+{}) calls 0x{:X}, outside the game's code, not its callee {} at 0x{:X}: taken as "
			           "another plugin's hook, which Vantrel's patch {}",
			    Index(replacement.site) + 1, site.id, site.offset, target, site.callee, code.proxy_base + *callee,
			    replacement.displaced_target ? "calls on to" : "takes the place of");
		}
	}

	// Each forwarding site's displaced target is in place before any site is patched.
	void KeepDisplacedTarget(const Replacement& replacement, std::uintptr_t address)
	{
		if (const auto displaced = replacement.displaced_target) {
			// A relative call, as checked.
			std::atomic_ref { *displaced }.store(*ReadCall(address).target, std::memory_order_release);
		}
	}
}

void InstallHooks()
{
	// A second install would make the forwarding sites call their own stubs.
	static std::once_flag installed;
	std::call_once(installed, [] {
		auto& game = REL::RunningGame::get();
		const auto chosen = ChooseRow(PluginCallSiteRows(), game.version(), game.platform());
		if (const auto warning = VersionWarning(chosen)) {
			vlog::warn("{}", *warning);
		}
		if (const auto note = PortedRowNote(chosen)) {
			vlog::info("{}", *note);
		}
		const auto& sites = chosen.row.sites;
		std::array<std::uintptr_t, std::size(kReplacements)> addresses;
		for (std::size_t i = 0; i < std::size(kReplacements); ++i) {
			addresses[i] = Resolve(sites[i]);
			CheckRelativeCall(kReplacements[i], sites[i], addresses[i], chosen);
		}
		std::atomic_ref { forward_game_root_text }.store(GameRootPath().c_str(), std::memory_order_release);
		// Every site lies in the game's code, as checked.
		const auto declared = REL::Module::get().segment(REL::SegmentKind::text_exec).protection;
		std::array<SFSE::Trampoline::Call, std::size(kReplacements)> calls;
		for (std::size_t i = 0; i < std::size(kReplacements); ++i) {
			KeepDisplacedTarget(kReplacements[i], addresses[i]);
			calls[i] = { addresses[i], kReplacements[i].address(), declared };
		}
		LogPatches(sites, calls, SFSE::default_trampoline().write_calls5(calls));
	});
}
