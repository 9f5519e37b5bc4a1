#include "support/text.h"
#include "tests/wine/documents_redirect.h"
#include "tests/wine/harness.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

namespace
{
	using harness::Game;
	namespace fs = harness::fs;

	std::string guard_message(const std::string& my_games_data, const std::string& game_data)
	{
		return fmt::format(
		    "\n\nA Data folder has been detected in Starfield's \"My Games\" folder.\n\nWith this mod installed, the "
		    "Data folder in Starfield's \"My Games\" folder is disabled. Files located there will not load, including "
		    "Photo Mode photos shown in the Photo Gallery and during Load Screens.\n\nThe path to this folder "
		    "is:\n{}\n\nCopy any files contained in that Data folder to the game's Data folder, then delete the Data "
		    "folder in \"My Games\".\n\nThe path to the game's Data folder is: \n{}\n\nWhen you have successfully "
		    "done this, this message will stop appearing, and you will be able to launch the game.\n\nIf you are "
		    "using MO2 or the latest Vortex, but still want to use this mod, set bMO2Compatibility in this mod's "
		    ".ini file to true.",
		    my_games_data, game_data);
	}

	// "main.cpp(<line>): " then the message: the report names the call in preload.
	// The guard's box is the last one, after as many others as its index says.
	void expect_guard_box(
	    const harness::Run& run, const std::string& game_data, const std::string& caption, std::size_t index = 0)
	{
		EXPECT_EQ(run.exit_code, 1u);
		ASSERT_EQ(run.boxes.size(), index + 1);
		EXPECT_EQ(run.boxes[index].caption, caption);
		const auto& body = run.boxes[index].body;
		const auto prefix_end = body.find("): ");
		ASSERT_NE(prefix_end, std::string::npos) << body;
		ASSERT_TRUE(body.starts_with("main.cpp(")) << body;
		EXPECT_GT(std::stoi(body.substr(9, prefix_end - 9)), 0);
		const auto my_games_data = (harness::my_games() / "Data").string() + "\\";
		EXPECT_EQ(body.substr(prefix_end + 3), guard_message(my_games_data, game_data));
		EXPECT_FALSE(run.has("preload: returned"));
	}
}

TEST(DataFolderGuard, MyGamesDataFolderEndsTheGameNamingBothFolders)
{
	const Game game;
	fs::create_directories(harness::my_games() / "Data");
	expect_guard_box(game.run(), (game.root / "Data").string(), "Vantrel.dll");
}

TEST(DataFolderGuard, CaptionIsThePluginFilesCurrentName)
{
	const Game game;
	fs::rename(game.plugins() / "Vantrel.dll", game.plugins() / "Renamed.dll");
	fs::create_directories(harness::my_games() / "Data");
	expect_guard_box(
	    game.run({ L"--plugin=Data\\SFSE\\Plugins\\Renamed.dll" }), (game.root / "Data").string(), "Renamed.dll");
}

TEST(DataFolderGuard, InstallFolderAtADriveRootKeepsBothBackslashes)
{
	// T: is mapped to a folder of the prefix, so the game can sit at a drive root.
	const Game game { "T:\\" };
	fs::create_directories(harness::my_games() / "Data");
	expect_guard_box(game.run(), "T:\\\\Data", "Vantrel.dll");
}

TEST(DataFolderGuard, WithoutThatFolderPreloadReturnsAndLoadRuns)
{
	const Game game;
	fs::create_directories(harness::my_games());  // My Games\Starfield, but no Data in it
	const auto run = game.run();
	EXPECT_EQ(run.exit_code, 0u);
	EXPECT_TRUE(run.boxes.empty());
	EXPECT_TRUE(run.has("preload: returned"));
	EXPECT_TRUE(run.has("load: returned true"));
	EXPECT_TRUE(run.has("exit: normal"));
}

TEST(DataFolderGuard, OnlyALinkToTheGamesOwnDataFolderLetsTheGameRun)
{
	// links.cmake made to-game-data and to-elsewhere: each one's My Games Data folder is a link.
	const auto links = harness::bin_dir().parent_path() / "wine-links";
	fs::create_directories(links / "elsewhere");
	fs::create_directories(links / "real-folder" / "My Games" / "Starfield" / "Data");
	const std::pair<const char*, bool> cases[] = {
		{ "to-game-data", true },
		{ "to-elsewhere", false },
		{ "real-folder", false },
	};
	for (const auto& [documents, one_folder] : cases) {
		SCOPED_TRACE(documents);
		const Game game { links / "game" };
		const harness::DocumentsRedirect redirect { links / documents };
		const auto run = game.run();
		const auto game_data = (game.root / "Data").string();
		if (!one_folder) {
			expect_guard_box(run, game_data, "Vantrel.dll");
			continue;
		}
		EXPECT_EQ(run.exit_code, 0u);
		EXPECT_TRUE(run.boxes.empty()) << (run.boxes.empty() ? "" : run.boxes[0].body);
		EXPECT_TRUE(run.has("exit: normal"));
		const auto my_games_data = (harness::my_games() / "Data").string() + "\\";
		const auto line =
		    fmt::format(") {} and {} are one folder; nothing needs to move\r\n", my_games_data, game_data);
		const auto at = run.log.find(line);
		ASSERT_NE(at, std::string::npos) << run.log;
		EXPECT_NE(run.log.rfind("][info](data_folder_guard.cpp:", at), std::string::npos) << run.log;
	}
}

TEST(DataFolderGuard, FoldersThatCannotBeComparedAreTakenAsTwo)
{
	// Without the game's own Data folder there is nothing to compare with; nor can
	// the settings file be made there, so the settings prompt, answered No, comes first.
	// Nor is there an address library, so a game let run on gets no message to patch at.
	const Game game;
	const auto install = game.folder_without_data();
	fs::create_directories(harness::my_games() / "Data");
	const auto run = game.run(
	    { L"--plugin=" + (game.plugins() / "Vantrel.dll").wstring(), L"--cd=" + install.wstring(), L"--messages=" });
	const auto game_data = (install / "Data").string();
	ASSERT_FALSE(run.boxes.empty());
	EXPECT_TRUE(run.boxes[0].body.starts_with("Error occurred at code ->")) << run.boxes[0].body;
	expect_guard_box(run, game_data, "Vantrel.dll", 1);

	const auto my_games_data = (harness::my_games() / "Data").string() + "\\";
	const auto warning = fmt::format(
	    "Could not tell whether {} and {} are one folder (error 2); taking them as two", my_games_data, game_data);
	const auto at = run.log.find(fmt::format(") {}\r\n", warning));
	ASSERT_NE(at, std::string::npos) << run.log;
	const auto line_start = run.log.rfind("\r\n", at) + 2;  // the first line is the logger's own
	EXPECT_NE(run.log.substr(line_start, at - line_start).find("][warning](data_folder_guard.cpp:"), std::string::npos)
	    << run.log;
	EXPECT_EQ(run.log.find("are one folder; nothing needs to move"), std::string::npos) << run.log;
}

TEST(DataFolderGuard, SwitchedOffItSaysSoInTheLogNamingTheSettingsFile)
{
	const struct
	{
		const wchar_t* install_folder;  // below wine-games; the test's name when empty
		const char* settings;
		bool off;
	} cases[] = {
		{ L"", "[General]\r\nbMO2Compatibility = true\r\n", true },
		// A name in the file functions' code page (1252 here), logged in UTF-8.
		{ L"Gr\u00F6\u00DFe Spiele guard", "[General]\r\nbMO2Compatibility = 1\r\n", true },
		{ L"", "[General]\r\nbMO2Compatibility = false\r\n", false },
		{ L"", "[General]\r\nbmo2compatibility = true\r\n", false },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.settings);
		const auto games = harness::bin_dir().parent_path() / "wine-games";
		const Game game { *test.install_folder ? games / test.install_folder : games / test_files::test_name() };
		harness::write_file(game.plugins() / "Vantrel.ini", test.settings);
		fs::create_directories(harness::my_games() / "Data");
		const auto run = game.run();

		EXPECT_EQ(run.exit_code, test.off ? 0u : 1u);
		const auto settings_file = wide_to_utf8((game.plugins() / "Vantrel.ini").wstring()).value();
		const auto expected =
		    fmt::format("bMO2Compatibility is true in {}: the My Games Data folder is not checked", settings_file);
		const auto found = std::ranges::count_if(
		    run.log_lines(), [&](const auto& line) { return line.level == "info" && line.message == expected; });
		EXPECT_EQ(found, test.off ? 1 : 0) << run.log;
	}
}
