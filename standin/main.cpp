// A stand-in for the game and its script extender: loads the plugin as the
// host does, delivers the host's messages, and writes what happened to
// standin-transcript.txt. As the real host, it disables a plugin that declares
// the address library when the library's Steam-named file is missing, before the
// plugin runs, and unloads a plugin whose preload answers false or that faults in
// preload or load; it goes on without it. Its options are in
// standin/command_line.h; what they add to a run, in standin/scenarios.cpp.
#include "REL/platform.h"
#include "standin/boxes.h"
#include "standin/command_line.h"
#include "standin/entry_call.h"
#include "standin/game.h"
#include "standin/host.h"
#include "standin/library_entries.h"
#include "standin/scenarios.h"
#include "standin/shared_table.h"
#include "standin/transcript.h"

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace
{
	using command_line::Options;
	using scenarios::act;
	using scenarios::Scenario;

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

	// The game before any plugin: its folders, its Steam library, what it holds of the
	// shared table, its sites and the branch pool; false when the pool cannot be made.
	bool set_up_game(const Options& options)
	{
		transcript::note("game: install={} my-games={}", transcript::escape(game::install_root()),
		    transcript::escape(game::my_games_root()));
		if (options.steam) {
			transcript::note("steam: {}", LoadLibraryA(REL::database::kSteamLibrary) ? "loaded" : "missing");
		}
		hold_shared_table_lock();
		for (int n = 1; n <= game::kSites; ++n) {
			transcript::note("site {} at 0x{:X}", n, reinterpret_cast<std::uintptr_t>(game::site(n).call));
		}
		return host::create_branch_pool();
	}

	struct Plugin
	{
		HMODULE module = nullptr;  // null once the host disabled it
		void* preload = nullptr;
		void* load = nullptr;
	};

	// The plugin loaded and checked as the host does before any plugin runs; none when it
	// cannot be loaded or lacks an entry.
	std::optional<Plugin> load_plugin(const Options& options, const std::filesystem::path& install_folder)
	{
		Plugin plugin { LoadLibraryW(options.plugin.c_str()) };
		if (!plugin.module) {
			transcript::note("plugin: cannot load (error {})", GetLastError());
			return std::nullopt;
		}
		const auto name = module_name(plugin.module);
		transcript::note("plugin: loaded {}", name);
		const auto record =
		    reinterpret_cast<const SFSE::PluginVersionData*>(GetProcAddress(plugin.module, "SFSEPlugin_Version"));
		plugin.preload = reinterpret_cast<void*>(GetProcAddress(plugin.module, "SFSEPlugin_Preload"));
		plugin.load = reinterpret_cast<void*>(GetProcAddress(plugin.module, "SFSEPlugin_Load"));
		if (!record || !plugin.preload || !plugin.load) {
			transcript::note("plugin: missing exports");
			return std::nullopt;
		}
		if (const auto missing = host::missing_address_library(*record, install_folder)) {
			unload(plugin.module, host::kNeedsAddressLibrary);
			host::show_disabled(name, *missing);
		}
		return plugin;
	}

	// Preload (twice, with --preload-twice) and load, each while the host still keeps the plugin.
	void start_plugin(const Options& options, Plugin& plugin)
	{
		const auto load_interface = host::make_load_interface(options.answers, 1);
		if (plugin.module) {
			preload_plugin(plugin.module, plugin.preload, options.null_load_interface ? nullptr : load_interface);
		}
		if (plugin.module && options.preload_twice) {
			auto other = options.answers;
			other.missing.clear();
			other.versions.clear();
			preload_plugin(plugin.module, plugin.preload, host::make_load_interface(other, 2));
		}
		if (plugin.module) {
			if (const auto answer = call_entry(plugin.module, "load", plugin.load, load_interface)) {
				transcript::note("load: returned {}", *answer ? "true" : "false");
			}
		}
	}

	void deliver_messages(scenarios::Run& run)
	{
		for (const auto type : run.options.messages) {
			if (type == 0) {
				act(&Scenario::message0_begin, run);
			}
			LARGE_INTEGER start, end, frequency;
			QueryPerformanceCounter(&start);
			host::deliver(type);
			QueryPerformanceCounter(&end);
			if (type == 0) {
				act(&Scenario::message0_end, run);
			}
			QueryPerformanceFrequency(&frequency);
			run.message = type;
			run.microseconds = (end.QuadPart - start.QuadPart) * 1'000'000 / frequency.QuadPart;
			act(&Scenario::delivered, run);
		}
	}
}

int wmain(int argc, wchar_t** argv)
{
	const auto options = command_line::parse(argc, argv);
	if (options.print_sites) {
		library_entries::print();
		return 0;
	}
	if (!options.addrlib_path.empty()) {
		return library_entries::write_file(options.addrlib_path);
	}
	transcript::open(L"standin-transcript.txt");
	game::init_paths();
	const auto install_folder = std::filesystem::current_path();
	if (!set_up_game(options)) {
		return 3;
	}
	scenarios::Run run { options };
	act(&Scenario::before_game, run);
	start_box_watcher(options.boxes);
	game::exercise_sites("before", options.site7_size);
	act(&Scenario::start, run);

	if (!options.directory.empty() && !SetCurrentDirectoryW(options.directory.c_str())) {
		transcript::note("cd: failed (error {})", GetLastError());
		return 3;
	}
	auto plugin = load_plugin(options, install_folder);
	if (!plugin) {
		return 3;
	}
	if (plugin->module) {
		run.plugin = plugin->module;
		act(&Scenario::plugin_loaded, run);
	}
	start_plugin(options, *plugin);
	run.plugin = plugin->module;  // null once the host unloaded it
	act(&Scenario::plugin_started, run);
	deliver_messages(run);
	act(&Scenario::finish, run);

	game::exercise_sites("after", options.site7_size);
	note_shared_table("after messages");
	act(&Scenario::leave, run);
	transcript::note("exit: normal");
	return 0;
}
