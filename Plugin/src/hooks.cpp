#include "Plugin/src/hooks.h"

#include "Plugin/shared/call_sites.h"
#include "Plugin/src/game_root.h"
#include "Plugin/src/path_copies.h"
#include "Plugin/src/plugin_rows.h"
#include "Plugin/src/site_check.h"
#include "Plugin/src/site_row.h"
#include "REL/id_database.h"
#include "REL/module.h"
#include "REL/running_platform.h"
#include "SFSE/branch_layout.h"
#include "SFSE/trampoline.h"
#include "support/log.h"
#include "support/report.h"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <span>
#include <string>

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

	// Nothing is written until every site is known to hold a relative call. A
	// site outside the game's code is refused before its bytes are read, as
	// reading there could fault.
	void CheckRelativeCall(const CallSite& site, std::uintptr_t address, const REL::Version& report_version)
	{
		if (!LiesInCode(REL::Module::get().segment(REL::SegmentKind::text_exec), address)) {
			report_and_terminate(OutsideCodeReport(site, report_version));
		}
		const auto opcode = ReadCall(address).opcode;
		if (opcode != SFSE::kCallOpcode) {
			report_and_terminate(NotACallReport(site, opcode, report_version));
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

	void LogPatches(const CallSites& sites, std::span<const SFSE::Trampoline::Call> calls,
	    std::span<const SFSE::Trampoline::CallWrite> writes)
	{
		std::size_t patched = 0;
		std::string refusals;
		for (std::size_t i = 0; i < calls.size(); ++i) {
			const auto& where = sites[i];
			const auto& write = writes[i];
			if (write.written) {
				++patched;
				vlog::info("site {} ({}+{}) at 0x{:X}: call 0x{:X} -> stub 0x{:X} -> 0x{:X}", i + 1, where.id,
				    where.offset, calls[i].site, write.previous, write.stub, calls[i].destination);
			} else {
				refusals += fmt::format("; site {}: {}", i + 1, write.written.error().message);
			}
		}
		if (refusals.empty()) {
			vlog::info("{} of {} call sites patched", patched, calls.size());
		} else {
			vlog::error("{} of {} call sites patched{}", patched, calls.size(), refusals);
		}
	}
}

void InstallHooks()
{
	// A second install would make the forwarding sites call their own stubs.
	static std::once_flag installed;
	std::call_once(installed, [] {
		const auto chosen = ChooseSiteRow(PluginCallSiteRows(), REL::Module::get().version(), REL::running_platform());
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
			CheckRelativeCall(sites[i], addresses[i], chosen.report_version);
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
