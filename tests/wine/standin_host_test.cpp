// The stand-in host treats a plugin as the real host does: a false answer from
// preload, or a fault in preload or load, unloads it, and the game goes on; a
// plugin of the address library without its Steam-named file never runs.
#include "Plugin/shared/call_sites.h"
#include "REL/address_library.h"
#include "tests/wine/harness.h"

#include <gtest/gtest.h>

namespace
{
	using harness::Game;
	using Lines = std::vector<std::string>;

	// What the host did with the plugin, in order.
	Lines host_verdict(const harness::Run& run)
	{
		return run.starting({ "preload:", "load:", "plugin: ", "pool: " });
	}
}

TEST(StandInHost, APluginThatAnswersFalseOrFaultsIsUnloadedAndTheGameGoesOn)
{
	constexpr auto kFatal = "plugin: disabled, fatal error occurred while loading plugin";
	struct Case
	{
		const wchar_t* probe;
		Lines verdict;
	};
	const Case cases[] = {
		{ L"probe_answers_false.dll",
		    { "plugin: loaded probe_answers_false.dll", "preload: returned", "preload: answered 0x00",
		        "plugin: reported as incompatible during load", "plugin: unloaded" } },
		{ L"probe_faults_in_preload.dll",
		    { "plugin: loaded probe_faults_in_preload.dll", "preload: fault 0xC0000005", kFatal, "plugin: unloaded" } },
		// The real host's assertion in its pool: an illegal instruction inside the plugin's load.
		{ L"probe_asks_too_much.dll",
		    { "plugin: loaded probe_asks_too_much.dll", "preload: returned", "preload: answered 0x01",
		        "pool: handle=1 size=65537 -> no room (65536 bytes left)", "load: fault 0xC000001D", kFatal,
		        "plugin: unloaded" } },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(harness::fs::path { c.probe }.string());
		const auto run = Game {}.run({ L"--plugin=" + (harness::bin_dir() / c.probe).wstring() });
		EXPECT_EQ(host_verdict(run), c.verdict);
		EXPECT_FALSE(run.after("site 7 after: ").empty());
		EXPECT_TRUE(run.has("exit: normal"));
		EXPECT_EQ(run.exit_code, 0u);
	}
}

TEST(StandInHost, APluginOfTheAddressLibraryWithoutTheSteamNamedFileIsDisabledBeforeItRuns)
{
	using REL::database::Platform;
	constexpr auto kDisabled = "plugin: disabled, address library needs to be updated";
	const auto steam_name = REL::database::library_file_name(kMadeForGame, Platform::steam);
	const auto store_name = REL::database::library_file_name(kMadeForGame, Platform::microsoft_store);
	struct Case
	{
		const char* what;
		std::vector<std::wstring> args;
		std::vector<std::string> files;  // the address library files in Data\SFSE\Plugins
		Lines verdict;
	};
	const Case cases[] = {
		{ "Steam, no file", {}, {}, { "plugin: loaded Vantrel.dll", kDisabled, "plugin: unloaded" } },
		{ "Microsoft Store, its own file only", { L"--no-steam" }, { store_name },
		    { "plugin: loaded Vantrel.dll", kDisabled, "plugin: unloaded" } },
		{ "Microsoft Store, both files", { L"--no-steam" }, { store_name, steam_name },
		    { "plugin: loaded Vantrel.dll", "preload: returned", "preload: answered 0x01" } },
		// A plugin that does not declare the address library is not checked.
		{ "a plugin of no address library, no file",
		    { L"--plugin=" + (harness::bin_dir() / "probe_answers_false.dll").wstring() }, {},
		    { "plugin: loaded probe_answers_false.dll", "preload: returned", "preload: answered 0x00",
		        "plugin: reported as incompatible during load", "plugin: unloaded" } },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		const Game game;
		const auto library = harness::read_file(game.library());
		harness::fs::remove(game.library());
		for (const auto& file : c.files) {
			harness::write_file(game.plugins() / file, library);
		}
		const auto run = game.run(c.args);
		EXPECT_EQ(run.starting({ "plugin: ", "preload: " }), c.verdict);
		EXPECT_TRUE(run.has("exit: normal"));
		EXPECT_EQ(run.exit_code, 0u);
		if (c.verdict[1] != kDisabled) {
			continue;
		}
		// The host's prompt, and the game without the plugin: no log, its own paths.
		ASSERT_EQ(run.boxes.size(), 1u);
		EXPECT_EQ(run.boxes[0].caption, "SFSE");
		EXPECT_EQ(
		    run.boxes[0].body, "Vantrel.dll: disabled, address library needs to be updated.\n\nData\\SFSE\\Plugins\\" +
		                           steam_name + " is missing.\n\nThe game goes on without this plugin.");
		EXPECT_TRUE(run.log.empty()) << run.log;
		EXPECT_TRUE(run.has("site 7 after: result=0 overrun=no path=" + run.my_games_root()));
	}
}
