#include "Plugin/src/hooks.h"

#include "Plugin/src/call_sites.h"
#include "Plugin/src/game_root.h"
#include "Plugin/src/path_copies.h"
#include "Plugin/src/site_check.h"
#include "REL/IDDatabase.h"
#include "REL/Module.h"
#include "SFSE/BranchLayout.h"
#include "SFSE/Trampoline.h"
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
	struct Site
	{
		CallSite where;
		void (*replacement)();
		std::uintptr_t* displaced_target;  // null where the game's own function is not called on
	};

	template <class Function>
	void (*as_replacement(Function* function))()
	{
		return reinterpret_cast<void (*)()>(function);
	}

	const Site kSites[] = {
		{ kCallSites[0], ForwardWithGameRoot1, &forward_targets[0] },
		{ kCallSites[1], ForwardWithGameRoot2, &forward_targets[1] },
		{ kCallSites[2], ForwardWithGameRoot3, &forward_targets[2] },
		{ kCallSites[3], ForwardWithGameRoot4, &forward_targets[3] },
		{ kCallSites[4], as_replacement(CopyMotdMediaPath), nullptr },
		{ kCallSites[5], as_replacement(CopyMotdMediaPath), nullptr },
		{ kCallSites[6], as_replacement(CopyGameRootPath), nullptr },
	};

	std::uintptr_t resolve(const Site& site)
	{
		return REL::Module::get().base() + REL::IDDatabase::get().id2offset(site.where.id) + site.where.offset;
	}

	// The game's 5-byte instruction at the site, as it stands.
	SFSE::CallPatch read_call(std::uintptr_t address)
	{
		SFSE::CallPatch call;
		std::memcpy(&call, reinterpret_cast<const void*>(address), sizeof call);
		return call;
	}

	// Nothing is written until every site is known to hold a relative call. A
	// site outside the game's code is refused before its bytes are read, as
	// reading there could fault.
	void check_relative_call(const Site& site, std::uintptr_t address)
	{
		if (!lies_in_code(REL::Module::get().segment(REL::SegmentKind::text_exec), address)) {
			report_and_terminate(outside_code_report(site.where));
		}
		const auto opcode = read_call(address).opcode;
		if (opcode != SFSE::kCallOpcode) {
			report_and_terminate(not_a_call_report(site.where, opcode));
		}
	}

	void install(const Site& site, std::uintptr_t address)
	{
		if (site.displaced_target) {
			const auto target = SFSE::branch_target(address, read_call(address).displacement);
			std::atomic_ref { *site.displaced_target }.store(target, std::memory_order_release);
		}
		SFSE::default_trampoline().write_call5(address, reinterpret_cast<std::uintptr_t>(site.replacement));
	}
}

void InstallHooks()
{
	// A second install would make the forwarding sites call their own stubs.
	static std::once_flag installed;
	std::call_once(installed, [] {
		std::array<std::uintptr_t, std::size(kSites)> addresses;
		for (std::size_t i = 0; i < std::size(kSites); ++i) {
			addresses[i] = resolve(kSites[i]);
			check_relative_call(kSites[i], addresses[i]);
		}
		std::atomic_ref { forward_game_root_text }.store(GameRootPath().c_str(), std::memory_order_release);
		for (std::size_t i = 0; i < std::size(kSites); ++i) {
			install(kSites[i], addresses[i]);
		}
	});
}
