#pragma once
// What the options add to a run of the stand-in. A scenario acts at some of a
// run's moments, below in the order a run reaches them; at each moment the
// chosen scenarios act in the order of the one table in scenarios.cpp.
#include "standin/command_line.h"

#include <windows.h>

#include <cstdint>

namespace scenarios
{
	// What a scenario gets at each moment.
	struct Run
	{
		const command_line::Options& options;
		HMODULE plugin = nullptr;       // while the host keeps it loaded
		std::uint32_t message = 0;      // at delivered: the message's type
		std::int64_t microseconds = 0;  // and how long its delivery took
	};

	using Hook = void (*)(const Run&);

	struct Scenario
	{
		bool (*chosen)(const command_line::Options&);
		Hook before_game = nullptr;     // the branch pool is made; the game has not called its sites
		Hook start = nullptr;           // the game has called its sites once; the plugin is not loaded
		Hook plugin_loaded = nullptr;   // the host has kept the plugin; none of its entries has run
		Hook plugin_started = nullptr;  // the plugin's load has returned
		Hook message0_begin = nullptr;  // just before message 0 is delivered
		Hook message0_end = nullptr;    // just after
		Hook delivered = nullptr;       // after each message, message 0's end first
		Hook finish = nullptr;          // after the messages, before the game calls its sites again
		Hook leave = nullptr;           // once it has; the run ends next
	};

	// The chosen scenarios' hooks for the moment, in the table's order.
	void act(Hook Scenario::*moment, const Run& run);
}
