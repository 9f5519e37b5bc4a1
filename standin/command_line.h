#pragma once
// The stand-in's command line. Options (all optional):
//   --plugin=PATH          the plugin file (Data\SFSE\Plugins\Vantrel.dll)
//   --null-load-interface  preload gets a null load interface
//   --missing=1,2,3,4      interface ids the host answers with null
//   --version=ID:V         the record version the host reports for an id
//   --pool-left=N          an earlier plugin takes all but N bytes of the 64 KiB branch pool
//   --refuse-listener      the host refuses listener registration
//   --preload-twice        a second preload with another load interface (handle 2)
//   --messages=0,1         message types to deliver after load (0,1)
//   --boxes=yes,no,ok      answers for the message boxes, in order
//   --no-steam             do not load steam_api64.dll (a Microsoft Store build)
//   --hammer=N             N threads call the sites while messages are delivered
//   --time                 write how long each message's delivery took, in microseconds, and with
//                          --hammer the game threads' longest pauses before and across message 0
//   --idle=N               N threads that wait until the end
//   --spawner              a thread that keeps starting short-lived threads
//   --suspender            a thread that suspends the stand-in's other threads in a loop
//   --suspended-thread     a thread that calls the sites, kept suspended from before message 0 until after it
//   --meet-breakpoints     at the plugin's first two serialisations, seven threads meet the sites'
//                          breakpoints before it may go on, and one more is held at its breakpoint
//                          until message 0 has returned
//   --foreign-breakpoints[=N]
//                          after the messages, a breakpoint in the stand-in's code and one it sets at
//                          site N (1), each for a handler of its own
//   --own-handler-first    before the load, a handler of the stand-in's, first in the list, that
//                          answers every breakpoint itself
//   --refuse-protection=N  the plugin's VirtualProtect refuses to make site N writable
//   --refuse-handler       the plugin's AddVectoredExceptionHandler fails
//   --reprotect-site=N     once the plugin's VirtualProtect has made site N writable, its page is
//                          given back its read/execute protection, as another writer would
//   --record-serialisations  the plugin's FlushProcessWriteBuffers calls and the protection changes of
//                          the page it allocated, in order, with what the sites held at each
//   --site7-size=N         the buffer size the game passes at site 7 (260)
//   --break-site=N         overwrite the first byte of site N with a NOP after the first calls
//   --hook-site=N          after the first calls, site N calls a jump to its callee in the branch pool,
//                          as another plugin's hook would
//   --retarget-site=N      after the first calls, site N calls the start of its own function
//   --unload               unload the plugin at the end and report its trampoline block
//   --sites                print "id offset" for each address library entry (the site functions',
//                          then their callees') and exit
//   --write-addrlib=PATH   write a correct address library file for this game's version and exit;
//                          exit code 5 and a line on stderr when its code does not read as a porter
//                          expects (standin/function_parts.h)
//   --cd=PATH              the current directory from just before the plugin loads (Wine
//                          cannot start a process in a folder over MAX_PATH characters)
// An unknown option, or --pool-left over the pool's size, ends the program with exit code 2.
#include "standin/host.h"
#include "standin/plugin_calls.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace command_line
{
	struct Options
	{
		// What the run itself does.
		std::wstring plugin = L"Data\\SFSE\\Plugins\\Vantrel.dll";
		std::wstring directory;
		host::Answers answers;
		bool null_load_interface = false;
		bool preload_twice = false;
		std::vector<std::uint32_t> messages { 0, 1 };
		std::vector<std::string> boxes;
		bool steam = true;
		std::uint64_t site7_size = 260;
		// Instead of a run.
		bool print_sites = false;
		std::wstring addrlib_path;
		// The scenarios' (standin/scenarios.h).
		std::optional<std::uint64_t> pool_left;
		int break_site = 0;
		int hook_site = 0;
		int retarget_site = 0;
		int hammer = 0;
		bool time = false;
		int idle = 0;
		bool spawner = false;
		bool suspender = false;
		bool suspended_thread = false;
		bool meet_breakpoints = false;
		plugin_calls::Options plugin_calls;
		bool own_handler_first = false;
		int foreign_site = 0;
		bool unload = false;
	};

	Options parse(int argc, wchar_t** argv);
}
