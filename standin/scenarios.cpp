#include "standin/scenarios.h"

#include "standin/breakpoints.h"
#include "standin/game.h"
#include "standin/host.h"
#include "standin/plugin_calls.h"
#include "standin/threads.h"
#include "standin/transcript.h"

#include <cstring>

namespace scenarios
{
	namespace
	{
		using command_line::Options;

		bool always(const Options&)
		{
			return true;
		}

		// After the plugin is gone: is the memory its first site's stub lived in still there?
		void report_trampoline_block()
		{
			const auto call = game::site(1).call;
			std::int32_t displacement;
			std::memcpy(&displacement, call + 1, 4);
			MEMORY_BASIC_INFORMATION region {};
			VirtualQuery(call + 5 + displacement, &region, sizeof region);
			transcript::note("after unload: stub region=0x{:X} state={}",
			    reinterpret_cast<std::uintptr_t>(region.AllocationBase),
			    region.State == MEM_FREE     ? "free"
			    : region.State == MEM_COMMIT ? "committed"
			                                 : "reserved");
		}

		void start_hammer(const Run& run)
		{
			game::start_hammer(run.options.hammer);
			if (run.options.time) {
				Sleep(500);  // the scheduler's own pauses, to compare the hold's with
			}
		}

		void stop_hammer(const Run& run)
		{
			game::stop_hammer();
			if (run.options.time) {
				game::note_hammer_pauses();
			}
		}

		void unload(const Run& run)
		{
			if (run.plugin) {
				FreeLibrary(run.plugin);
				report_trampoline_block();
			}
		}

		// At a moment two share, the one higher up acts first: an earlier plugin's share of the pool
		// before another plugin's hook takes from it; the hammer stops before the other threads, and
		// they end before what the suspended one, the plugin's calls and the handlers saw is written.
		constexpr Scenario kScenarios[] = {
			// --pool-left
			{ .chosen = [](const Options& o) { return o.pool_left.has_value(); },
			    .before_game = [](const Run& run) { host::fill_branch_pool(*run.options.pool_left); } },
			// --break-site
			{ .chosen = [](const Options& o) { return o.break_site != 0; },
			    .start = [](const Run& run) { game::break_site(run.options.break_site); } },
			// --hook-site
			{ .chosen = [](const Options& o) { return o.hook_site != 0; },
			    .start =
			        [](const Run& run) { game::hook_site(run.options.hook_site, host::take_from_branch_pool(14)); } },
			// --retarget-site
			{ .chosen = [](const Options& o) { return o.retarget_site != 0; },
			    .start = [](const Run& run) { game::retarget_site(run.options.retarget_site); } },
			// --hammer, with --time its pauses too
			{ .chosen = [](const Options& o) { return o.hammer != 0; },
			    .plugin_started = start_hammer,
			    .message0_begin = [](const Run&) { game::hammer_across(true); },
			    .message0_end = [](const Run&) { game::hammer_across(false); },
			    .finish = stop_hammer },
			// --idle
			{ .chosen = [](const Options& o) { return o.idle > 0; },
			    .start = [](const Run& run) { threads::start_idle(run.options.idle); } },
			// --spawner
			{ .chosen = [](const Options& o) { return o.spawner; },
			    .start = [](const Run&) { threads::start_spawner(); } },
			// --suspender
			{ .chosen = [](const Options& o) { return o.suspender; },
			    .start = [](const Run&) { threads::start_suspender(); } },
			// The threads of the scenarios above and of the suspended one below end.
			{ .chosen = always, .finish = [](const Run&) { threads::stop(); } },
			// --meet-breakpoints: the plugin's serialisations meet the breakpoints first, then the rest
			// of their wrapper's chain (plugin_calls.h).
			{ .chosen = [](const Options& o) { return o.meet_breakpoints; },
			    .start = [](const Run&) { plugin_calls::serialise_first(breakpoints::meet_at_serialisation); },
			    .message0_end = [](const Run&) { breakpoints::note_meetings(); } },
			// --suspended-thread
			{ .chosen = [](const Options& o) { return o.suspended_thread; },
			    .message0_begin = [](const Run&) { threads::suspend_a_caller(); },
			    .message0_end = [](const Run&) { threads::resume_the_caller(); },
			    .finish = [](const Run&) { threads::note_the_callers_calls(); } },
			// The plugin's calls to the system, steered by --refuse-protection, --reprotect-site,
			// --refuse-handler and --record-serialisations.
			{ .chosen = always,
			    .plugin_loaded = [](const Run& run) { plugin_calls::watch(run.plugin, run.options.plugin_calls); },
			    .finish = [](const Run&) { plugin_calls::note(); } },
			// --own-handler-first
			{ .chosen = [](const Options& o) { return o.own_handler_first; },
			    .start = [](const Run&) { breakpoints::answer_all_first(); },
			    .finish = [](const Run&) { breakpoints::note_answered(); } },
			// --foreign-breakpoints
			{ .chosen = [](const Options& o) { return o.foreign_site != 0; },
			    .finish = [](const Run& run) { breakpoints::raise_foreign(run.options.foreign_site); } },
			// --time
			{ .chosen = [](const Options& o) { return o.time; },
			    .delivered =
			        [](const Run& run) { transcript::note("message {}: {} us", run.message, run.microseconds); } },
			// --unload
			{ .chosen = [](const Options& o) { return o.unload; }, .leave = unload },
		};
	}

	void act(Hook Scenario::*moment, const Run& run)
	{
		for (const auto& scenario : kScenarios) {
			if (scenario.*moment && scenario.chosen(run.options)) {
				(scenario.*moment)(run);
			}
		}
	}
}
