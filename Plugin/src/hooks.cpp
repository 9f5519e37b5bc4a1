#include "Plugin/src/hooks.h"

#include "Plugin/shared/call_sites.h"
#include "Plugin/src/game_root.h"
#include "Plugin/src/patch_log.h"
#include "Plugin/src/path_copies.h"
#include "Plugin/src/plugin_rows.h"
#include "Plugin/src/site_check.h"
#include "Plugin/src/site_row.h"
#include "REL/id_database.h"
#include "REL/module.h"
#include "REL/running_game.h"
#include "SFSE/default_trampoline.h"
#include "SFSE/patch/branch_layout.h"
#include "support/log.h"
#include "support/report.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

// Read by the forwarding thunks; each is in place before its site is patched.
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
	// What each of the seven sites is patched with, in the row's order; where they lie comes from the row for the game.
	struct Replacement
	{
		void (*function)();
		std::uintptr_t* displaced_target;  // null where the game's own function is not called on
	};

	template <class Function>
	void (*AsReplacement(Function* function))()
	{
		return reinterpret_cast<void (*)()>(function);
	}

	const Replacement kReplacements[] = {
		{ ForwardWithGameRoot1, &forward_targets[0] },
		{ ForwardWithGameRoot2, &forward_targets[1] },
		{ ForwardWithGameRoot3, &forward_targets[2] },
		{ ForwardWithGameRoot4, &forward_targets[3] },
		{ AsReplacement(CopyMotdMediaPath), nullptr },
		{ AsReplacement(CopyMotdMediaPath), nullptr },
		{ AsReplacement(CopyGameRootPath), nullptr },
	};
	static_assert(std::size(kReplacements) == CallSites {}.size());

	std::uintptr_t Resolve(const CallSite& site)
	{
		return REL::Module::get().base() + REL::IDDatabase::get().id2offset(site.id) + site.offset;
	}

	// The game's 5-byte instruction at the site, as it stands.
	SFSE::CallPatch ReadCall(std::uintptr_t address)
	{
		SFSE::CallPatch call;
		std::memcpy(&call, reinterpret_cast<const void*>(address), sizeof call);
		return call;
	}

	// Nothing is written until every site is known to hold a relative call, to its
	// callee where the row names one. A site outside the game's code is refused
	// before its bytes are read, as reading there could fault.
	void CheckRelativeCall(
	    std::size_t number, const CallSite& site, std::uintptr_t address, const REL::Version& report_version)
	{
		const auto& code = REL::Module::get().segment(REL::SegmentKind::text_exec);
		if (!LiesInCode(code, address)) {
			report_and_terminate(OutsideCodeReport(site, report_version));
		}
		const auto call = ReadCall(address);
		if (call.opcode != SFSE::kCallOpcode) {
			report_and_terminate(NotACallReport(site, call.opcode, report_version));
		}
		if (!site.callee) {
			return;
		}
		const auto target = SFSE::branch_target(address, call.displacement);
		const auto callee = REL::IDDatabase::get().find_offset(site.callee);
		const auto check = CheckCallee(code, site, target, callee, report_version);
		if (check.report) {
			report_and_terminate(*check.report);
		}
		if (check.hook) {
			vlog::warn("site {} ({}+{}) calls 0x{:X}, outside the game's code, not its callee {} at 0x{:X}: taken as "
			           "another plugin's hook, which Vantrel's patch {}",
			    number, site.id, site.offset, target, site.callee, code.proxy_base + *callee,
			    kReplacements[number - 1].displaced_target ? "calls on to" : "takes the place of");
		}
	}

	// Each forwarding site's displaced target is in place before any site is patched.
	void KeepDisplacedTarget(const Replacement& replacement, std::uintptr_t address)
	{
		if (const auto displaced = replacement.displaced_target) {
			const auto target = SFSE::branch_target(address, ReadCall(address).displacement);
			std::atomic_ref { *displaced }.store(target, std::memory_order_release);
		}
	}
}

void InstallHooks()
{
	// A second install would make the forwarding sites call their own stubs.
	static std::once_flag installed;
	std::call_once(installed, [] {
		auto& game = REL::RunningGame::get();
		const auto chosen = ChooseSiteRow(PluginCallSiteRows(), game.version(), game.platform());
		if (!chosen.warning.empty()) {
			vlog::warn("{}", chosen.warning);
		}
		if (!chosen.note.empty()) {
			vlog::info("{}", chosen.note);
		}
		const auto& sites = chosen.row.sites;
		std::array<std::uintptr_t, std::size(kReplacements)> addresses;
		for (std::size_t i = 0; i < std::size(kReplacements); ++i) {
			addresses[i] = Resolve(sites[i]);
			CheckRelativeCall(i + 1, sites[i], addresses[i], chosen.report_version);
		}
		std::atomic_ref { forward_game_root_text }.store(GameRootPath().c_str(), std::memory_order_release);
		// Every site lies in the game's code, as checked.
		const auto declared = REL::Module::get().segment(REL::SegmentKind::text_exec).protection;
		std::array<SFSE::Trampoline::Call, std::size(kReplacements)> calls;
		for (std::size_t i = 0; i < std::size(kReplacements); ++i) {
			KeepDisplacedTarget(kReplacements[i], addresses[i]);
			calls[i] = { addresses[i], reinterpret_cast<std::uintptr_t>(kReplacements[i].function), declared };
		}
		LogPatches(sites, calls, SFSE::default_trampoline().write_calls5(calls));
	});
}
