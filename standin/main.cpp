// A stand-in for the game and its script extender: loads the plugin as the
// host does, delivers the host's messages, and writes what happened to
// standin-transcript.txt. As the real host, it disables a plugin that declares
// the address library when the library's Steam-named file is missing, before the
// plugin runs, and unloads a plugin whose preload answers false or that faults in
// preload or load; it goes on without it.
// Options (all optional):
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
#include "REL/address_library_writer.h"
#include "REL/platform.h"
#include "standin/boxes.h"
#include "standin/breakpoints.h"
#include "standin/entry_call.h"
#include "standin/function_parts.h"
#include "standin/game.h"
#include "standin/game_version.h"
#include "standin/host.h"
#include "standin/plugin_calls.h"
#include "standin/shared_table.h"
#include "standin/threads.h"
#include "standin/transcript.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace
{
	struct Options
	{
		std::wstring plugin = L"Data\\SFSE\\Plugins\\Vantrel.dll";
		std::wstring directory;
		bool null_load_interface = false;
		bool preload_twice = false;
		bool steam = true;
		bool unload = false;
		bool print_sites = false;
		bool time = false;
		int idle = 0;
		bool spawner = false;
		bool suspender = false;
		bool suspended_thread = false;
		bool meet_breakpoints = false;
		int foreign_site = 0;
		bool own_handler_first = false;
		plugin_calls::Options plugin_calls;
		std::wstring addrlib_path;
		int hammer = 0;
		int break_site = 0;
		int hook_site = 0;
		int retarget_site = 0;
		std::uint64_t site7_size = 260;
		std::optional<std::uint64_t> pool_left;
		std::vector<std::uint32_t> messages { 0, 1 };
		std::vector<std::string> boxes;
		host::Scenario scenario;
	};

	std::vector<std::string> split(const std::string& text)
	{
		std::vector<std::string> parts;
		std::stringstream stream { text };
		for (std::string part; std::getline(stream, part, ',');) {
			parts.push_back(part);
		}
		return parts;
	}

	std::vector<std::uint32_t> numbers(const std::string& text)
	{
		std::vector<std::uint32_t> values;
		for (const auto& part : split(text)) {
			values.push_back(static_cast<std::uint32_t>(std::stoul(part)));
		}
		return values;
	}

	Options parse(int argc, wchar_t** argv)
	{
		Options options;
		for (int i = 1; i < argc; ++i) {
			const std::wstring wide = argv[i];
			const auto equals = wide.find(L'=');
			const auto key = transcript::utf8(wide.substr(0, equals));
			const auto value =
			    equals == std::wstring::npos ? std::string {} : transcript::utf8(wide.substr(equals + 1));
			if (key == "--plugin") {
				options.plugin = wide.substr(equals + 1);
			} else if (key == "--null-load-interface") {
				options.null_load_interface = true;
			} else if (key == "--missing") {
				options.scenario.missing = numbers(value);
			} else if (key == "--version") {
				const auto pair = numbers(value.substr(0, value.find(':')) + "," + value.substr(value.find(':') + 1));
				options.scenario.versions[pair[0]] = pair[1];
			} else if (key == "--pool-left") {
				options.pool_left = std::stoull(value);
				if (*options.pool_left > 0x10000) {
					std::fprintf(stderr, "--pool-left is at most 65536, the pool's size\n");
					std::exit(2);
				}
			} else if (key == "--refuse-listener") {
				options.scenario.refuse_listener = true;
			} else if (key == "--preload-twice") {
				options.preload_twice = true;
			} else if (key == "--messages") {
				options.messages = numbers(value);
			} else if (key == "--boxes") {
				options.boxes = split(value);
			} else if (key == "--no-steam") {
				options.steam = false;
			} else if (key == "--hammer") {
				options.hammer = std::stoi(value);
			} else if (key == "--time") {
				options.time = true;
			} else if (key == "--idle") {
				options.idle = std::stoi(value);
			} else if (key == "--spawner") {
				options.spawner = true;
			} else if (key == "--suspender") {
				options.suspender = true;
			} else if (key == "--suspended-thread") {
				options.suspended_thread = true;
			} else if (key == "--meet-breakpoints") {
				options.meet_breakpoints = true;
			} else if (key == "--foreign-breakpoints") {
				options.foreign_site = value.empty() ? 1 : std::stoi(value);
			} else if (key == "--own-handler-first") {
				options.own_handler_first = true;
			} else if (key == "--refuse-protection") {
				options.plugin_calls.refused_protection_site = std::stoi(value);
			} else if (key == "--reprotect-site") {
				options.plugin_calls.reprotected_site = std::stoi(value);
			} else if (key == "--refuse-handler") {
				options.plugin_calls.refused_handler = true;
			} else if (key == "--record-serialisations") {
				options.plugin_calls.record_serialisations = true;
			} else if (key == "--break-site") {
				options.break_site = std::stoi(value);
			} else if (key == "--hook-site") {
				options.hook_site = std::stoi(value);
			} else if (key == "--retarget-site") {
				options.retarget_site = std::stoi(value);
			} else if (key == "--site7-size") {
				options.site7_size = std::stoull(value);
			} else if (key == "--unload") {
				options.unload = true;
			} else if (key == "--cd") {
				options.directory = wide.substr(equals + 1);
			} else if (key == "--sites") {
				options.print_sites = true;
			} else if (key == "--write-addrlib") {
				options.addrlib_path = wide.substr(equals + 1);
			} else {
				std::fprintf(stderr, "unknown option %s\n", key.c_str());
				std::exit(2);
			}
		}
		return options;
	}

	// The address library's entries: the site functions in their table order, which is not
	// id order, then their callees.
	std::vector<addrlib_writer::Entry> library_entries()
	{
		const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
		const auto entry = [base](std::uint64_t id, const void* function) {
			return addrlib_writer::Entry { id, reinterpret_cast<std::uintptr_t>(function) - base };
		};
		std::vector<addrlib_writer::Entry> entries;
		for (int n = 1; n <= game::kSites; ++n) {
			entries.push_back(entry(game::site(n).id, game::site(n).function));
		}
		for (const auto& callee : game::callees()) {
			entries.push_back(entry(callee.id, callee.function));
		}
		return entries;
	}

	void print_library_entries()
	{
		for (const auto& entry : library_entries()) {
			std::printf("%llu %llu\n", static_cast<unsigned long long>(entry.id),
			    static_cast<unsigned long long>(entry.offset));
		}
	}

	int write_address_library(const std::wstring& path)
	{
		if (const auto fault = function_parts::fault(); !fault.empty()) {
			std::fprintf(stderr, "%s\n", fault.c_str());
			return 5;
		}
		addrlib_writer::Header header;
		header.version = { STANDIN_GAME_VERSION_PARTS };
		const auto bytes = addrlib_writer::file_bytes(header, library_entries());
		std::ofstream file { std::filesystem::path { path }, std::ios::binary | std::ios::trunc };
		file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
		return file.good() ? 0 : 4;
	}

	std::string module_name(HMODULE module)
	{
		wchar_t path[MAX_PATH];
		// A path cut at MAX_PATH has no terminator.
		const std::wstring_view view { path, GetModuleFileNameW(module, path, MAX_PATH) };
		return transcript::utf8(view.substr(view.find_last_of(L'\\') + 1));
	}

	constexpr auto kFatalError = "disabled, fatal error occurred while loading plugin";

	void unload(HMODULE& plugin, const char* why)
	{
		transcript::note("plugin: {}", why);
		FreeLibrary(plugin);
		plugin = nullptr;
		transcript::note("plugin: unloaded");
	}

	// What the entry left in al; none when it faulted, and the plugin is unloaded then.
	std::optional<std::uint8_t> call_entry(HMODULE& plugin, const char* name, void* entry, const void* argument)
	{
		const auto outcome = entry_call::call(entry, argument);
		if (outcome.fault) {
			transcript::note("{}: fault 0x{:08X}", name, *outcome.fault);
			unload(plugin, kFatalError);
			return std::nullopt;
		}
		return outcome.answer;
	}

	// The real host reads preload's answer as a bool: false unloads the plugin before its load.
	void preload_plugin(HMODULE& plugin, void* preload, const void* load_interface)
	{
		if (const auto answer = call_entry(plugin, "preload", preload, load_interface)) {
			transcript::note("preload: returned");
			transcript::note("preload: answered 0x{:02X}", *answer);
			if (*answer == 0) {
				unload(plugin, "reported as incompatible during load");
			}
		}
	}

	void start_other_threads(const Options& options)
	{
		threads::start_idle(options.idle);
		if (options.spawner) {
			threads::start_spawner();
		}
		if (options.suspender) {
			threads::start_suspender();
		}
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
}

int wmain(int argc, wchar_t** argv)
{
	const auto options = parse(argc, argv);
	if (options.print_sites) {
		print_library_entries();
		return 0;
	}
	if (!options.addrlib_path.empty()) {
		return write_address_library(options.addrlib_path);
	}
	transcript::open(L"standin-transcript.txt");
	game::init_paths();
	const auto install_folder = std::filesystem::current_path();
	transcript::note("game: install={} my-games={}", transcript::escape(game::install_root()),
	    transcript::escape(game::my_games_root()));
	if (options.steam) {
		transcript::note("steam: {}", LoadLibraryA(REL::database::kSteamLibrary) ? "loaded" : "missing");
	}
	hold_shared_table_lock();
	for (int n = 1; n <= game::kSites; ++n) {
		transcript::note("site {} at 0x{:X}", n, reinterpret_cast<std::uintptr_t>(game::site(n).call));
	}
	if (!host::create_branch_pool()) {
		return 3;
	}
	if (options.pool_left) {
		host::fill_branch_pool(*options.pool_left);
	}
	start_box_watcher(options.boxes);
	game::exercise_sites("before", options.site7_size);
	if (options.break_site) {
		game::break_site(options.break_site);
	}
	if (options.hook_site) {
		game::hook_site(options.hook_site, host::take_from_branch_pool(14));
	}
	if (options.retarget_site) {
		game::retarget_site(options.retarget_site);
	}
	start_other_threads(options);

	if (!options.directory.empty() && !SetCurrentDirectoryW(options.directory.c_str())) {
		transcript::note("cd: failed (error {})", GetLastError());
		return 3;
	}
	if (options.own_handler_first) {
		breakpoints::answer_all_first();
	}
	HMODULE plugin = LoadLibraryW(options.plugin.c_str());
	if (!plugin) {
		transcript::note("plugin: cannot load (error {})", GetLastError());
		return 3;
	}
	const auto plugin_name = module_name(plugin);
	transcript::note("plugin: loaded {}", plugin_name);
	const auto record = reinterpret_cast<const SFSE::PluginVersionData*>(GetProcAddress(plugin, "SFSEPlugin_Version"));
	const auto preload = reinterpret_cast<void*>(GetProcAddress(plugin, "SFSEPlugin_Preload"));
	const auto load = reinterpret_cast<void*>(GetProcAddress(plugin, "SFSEPlugin_Load"));
	if (!record || !preload || !load) {
		transcript::note("plugin: missing exports");
		return 3;
	}
	if (const auto missing = host::missing_address_library(*record, install_folder)) {
		unload(plugin, host::kNeedsAddressLibrary);
		host::show_disabled(plugin_name, *missing);
	}
	if (plugin) {
		plugin_calls::watch(plugin, options.plugin_calls);
	}
	if (plugin && options.meet_breakpoints) {
		breakpoints::meet_at_serialisations(plugin);
	}

	const auto load_interface = host::make_load_interface(options.scenario, 1);
	if (plugin) {
		preload_plugin(plugin, preload, options.null_load_interface ? nullptr : load_interface);
	}
	if (plugin && options.preload_twice) {
		auto other = options.scenario;
		other.missing.clear();
		other.versions.clear();
		preload_plugin(plugin, preload, host::make_load_interface(other, 2));
	}
	if (plugin) {
		if (const auto answer = call_entry(plugin, "load", load, load_interface)) {
			transcript::note("load: returned {}", *answer ? "true" : "false");
		}
	}

	if (options.hammer) {
		game::start_hammer(options.hammer);
	}
	if (options.hammer && options.time) {
		Sleep(500);  // the scheduler's own pauses, to compare the hold's with
	}
	for (const auto type : options.messages) {
		LARGE_INTEGER start, end, frequency;
		if (type == 0) {
			game::hammer_across(true);
			if (options.suspended_thread) {
				threads::suspend_a_caller();
			}
		}
		QueryPerformanceCounter(&start);
		host::deliver(type);
		QueryPerformanceCounter(&end);
		if (type == 0) {
			game::hammer_across(false);
			if (options.meet_breakpoints) {
				breakpoints::note_meetings();
			}
			if (options.suspended_thread) {
				threads::resume_the_caller();
			}
		}
		QueryPerformanceFrequency(&frequency);
		if (options.time) {
			transcript::note(
			    "message {}: {} us", type, (end.QuadPart - start.QuadPart) * 1'000'000 / frequency.QuadPart);
		}
	}
	if (options.hammer) {
		game::stop_hammer();
		if (options.time) {
			game::note_hammer_pauses();
		}
	}
	threads::stop();
	plugin_calls::note();
	if (options.own_handler_first) {
		breakpoints::note_answered();
	}
	if (options.foreign_site) {
		breakpoints::raise_foreign(options.foreign_site);
	}
	game::exercise_sites("after", options.site7_size);
	note_shared_table("after messages");

	if (options.unload && plugin) {
		FreeLibrary(plugin);
		report_trampoline_block();
	}
	transcript::note("exit: normal");
	return 0;
}
