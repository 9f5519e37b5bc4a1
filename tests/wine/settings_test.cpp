/*
 * Runs a game with various contents of Vantrel.ini and checks what the plugin leaves behind: the
 * file on disk, the message boxes, the log, the transcript and the exit code. Two kinds of box
 * occur: a prompt about the file, captioned Vantrel, and then the guard's report, captioned
 * Vantrel.dll, which ends the game with exit code 1. The guard reports when a Data folder exists
 * in My Games and the setting is false. Tests that leave that folder out therefore see prompts
 * alone, whatever value the setting ends up with.
 */
#include "tests/wine/harness.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <regex>

namespace
{
	using harness::Game;
	namespace fs = harness::fs;

	constexpr std::string_view kDefaultFile = "[General]\r\nbMO2Compatibility = false\r\n";
	// Its four bytes are the ASCII letters FAIL, the word in the name of the test that expects it.
	constexpr DWORD kExitGameCode = 0x4641494C;

	fs::path settings_file(const Game& game)
	{
		return game.plugins() / "Vantrel.ini";
	}

	// The prompt names the kit's source file as this build recorded it.
	std::string kit_source_file()
	{
		// Three steps up from tests/wine/settings_test.cpp drop the file name, wine and tests,
		// which leaves the root that holds Config. The result matches only if both sources were
		// compiled with the same spelling of that root.
		return (fs::path { __FILE__ }.parent_path().parent_path().parent_path() / "Config" / "ini.cpp")
		    .generic_string();
	}

	// The expected text quotes the value as it stands in the file, so a test passes the same word
	// that it wrote there.
	std::string mismatch_detail(std::string_view value)
	{
		return fmt::format("DKU_C: Parser#0: Invalid bool input\nValue type mismatch!\nFile: "
		                   "Data\\SFSE\\Plugins\\Vantrel.ini\nKey: bMO2Compatibility, Expected: Boolean, Value: {}",
		    value);
	}

	// One prompt box: caption, the kit's file untrimmed, a line, the reporting
	// function and the detail, in the prompt's fixed frame.
	void expect_prompt(const harness::MessageBoxSeen& box, std::string_view function, std::string_view detail)
	{
		// The caption tells a prompt from the guard's box, whose caption ends in .dll.
		EXPECT_EQ(box.caption, "Vantrel");
		// The detail is matched with [\s\S]* because a dot does not match a line break and the
		// detail spans several lines. The object is static so that the pattern is compiled once.
		static const std::regex frame {
			"Error occurred at code ->\n\\[(.*):([0-9]+)\\]\n\nCallsite ->\n(.*)\n\nDetail "
			"->\n([\\s\\S]*)\n\nContinuing may result in undesired behavior\\.\nExit game\\? "
			"\\(yes highly suggested\\)\n\n"
		};
		std::smatch parts;
		// A failed assertion leaves this helper but not the calling test, which goes on with its
		// own checks.
		ASSERT_TRUE(std::regex_match(box.body, parts, frame)) << box.body;
		EXPECT_EQ(parts[1].str(), kit_source_file());
		// Any positive line number will do, so edits to ini.cpp do not break the test.
		EXPECT_GT(std::stoi(parts[2].str()), 0);
		// Part of the signature is enough, as its full spelling depends on the compiler. The
		// opening bracket keeps a longer function name from matching.
		EXPECT_NE(parts[3].str().find(function), std::string::npos) << parts[3].str();
		EXPECT_EQ(parts[4].str(), detail);
	}

	// The prompt logs its detail at level critical, from the kit's own file, before the box.
	void expect_critical_line(const harness::Run& run, std::string_view detail)
	{
		// The second search starts at this record, so the same text earlier in the log does not
		// count. The closing bracket ends the source location, and the line end shows that nothing
		// follows the detail.
		const auto record = run.log.find("][critical](ini.cpp:");
		ASSERT_NE(record, std::string::npos) << run.log;
		EXPECT_NE(run.log.find(fmt::format(") {}\r\n", detail), record), std::string::npos) << run.log;
	}

	// The exit code alone would not show that both plugin entries were reached, so the transcript
	// is checked as well.
	void expect_game_ran(const harness::Run& run)
	{
		EXPECT_EQ(run.exit_code, 0u);
		EXPECT_TRUE(run.has("preload: returned"));
		EXPECT_TRUE(run.has("load: returned true"));
		EXPECT_TRUE(run.has("exit: normal"));
	}
}

TEST(SettingsFile, FirstStartCreatesTheDefaultFileAndTheGuardStaysOn)
{
	const Game game;
	// Gives the guard something to report, which makes the value of the setting visible from
	// outside.
	fs::create_directories(harness::my_games() / "Data");
	const auto run = game.run();

	EXPECT_EQ(harness::read_file(settings_file(game)), kDefaultFile);
	EXPECT_EQ(fs::file_size(settings_file(game)), 38u);
	EXPECT_EQ(run.exit_code, 1u);  // the guard's report: the setting is false
	ASSERT_EQ(run.boxes.size(), 1u);
	EXPECT_EQ(run.boxes[0].caption, "Vantrel.dll");
}

TEST(SettingsFile, ExistingFileIsNeverRewritten)
{
	struct Case
	{
		std::string_view bytes;
		// No Data folder is made in My Games, so the guard is silent and this is the count of all
		// boxes.
		std::size_t prompts;
	};
	// An empty file, a missing key, a key in the wrong letter case and a key under another section
	// raise no prompt: the last one holds 1, yet it is not under [General]. Only yes under the
	// exact key does.
	for (const auto& test :
	    { Case { "", 0 }, Case { "[General]\nOther = 1\n", 0 }, Case { "[General]\r\nbMO2Compatibility = yes\r\n", 1 },
	        Case { "[General]\r\nbmo2compatibility = true\r\n", 0 },
	        Case { "\xEF\xBB\xBF[Other]\r\nbMO2Compatibility = 1\r\n", 0 } }) {
		SCOPED_TRACE(std::string { test.bytes });
		const Game game;
		harness::write_file(settings_file(game), test.bytes);
		const auto run = game.run();
		EXPECT_EQ(harness::read_file(settings_file(game)), test.bytes);
		EXPECT_EQ(run.boxes.size(), test.prompts);
		expect_game_ran(run);
	}
}

TEST(SettingsFile, TrueSwitchesTheGuardOff)
{
	const Game game;
	// With this folder in place the guard would report, so the absence of boxes comes from the
	// setting.
	fs::create_directories(harness::my_games() / "Data");
	harness::write_file(settings_file(game), "[General]\r\nbMO2Compatibility = true\r\n");
	const auto run = game.run();
	EXPECT_TRUE(run.boxes.empty());
	expect_game_ran(run);
}

TEST(SettingsFile, BadValuePromptsAndNoGoesOnWithTheSettingFalse)
{
	const Game game;
	fs::create_directories(harness::my_games() / "Data");
	harness::write_file(settings_file(game), "[General]\r\nbMO2Compatibility = on\r\n");
	// The answers are used in order: no for the prompt, ok for the guard's box after it.
	const auto run = game.run({ L"--boxes=no,ok" });

	ASSERT_EQ(run.boxes.size(), 2u);
	expect_prompt(run.boxes[0], "Ini::err_mismatch(", mismatch_detail("on"));
	EXPECT_EQ(run.boxes[0].answer, "no");
	EXPECT_EQ(run.boxes[1].caption, "Vantrel.dll");  // then the guard, still on
	// This code comes from the guard; a Yes to the prompt would have given kExitGameCode.
	EXPECT_EQ(run.exit_code, 1u);
}

TEST(SettingsFile, NoToAPromptLetsTheGameRun)
{
	const Game game;
	harness::write_file(settings_file(game), "[General]\r\nbMO2Compatibility = yes\r\n");
	const auto run = game.run();
	ASSERT_EQ(run.boxes.size(), 1u);
	expect_prompt(run.boxes[0], "Ini::err_mismatch(", mismatch_detail("yes"));
	expect_critical_line(run, mismatch_detail("yes"));
	expect_game_ran(run);
}

TEST(SettingsFile, PromptCaptionIsThePluginNameWhateverItsFileIsCalled)
{
	const Game game;
	// The DLL is renamed but the settings stay in Vantrel.ini, and the prompt about the value
	// shows that this file is still the one read.
	fs::rename(game.plugins() / "Vantrel.dll", game.plugins() / "Renamed.dll");
	harness::write_file(settings_file(game), "[General]\r\nbMO2Compatibility = 2\r\n");
	const auto run = game.run({ L"--plugin=Data\\SFSE\\Plugins\\Renamed.dll" });
	ASSERT_EQ(run.boxes.size(), 1u);
	expect_prompt(run.boxes[0], "Ini::err_mismatch(", mismatch_detail("2"));
}

TEST(SettingsFile, YesToAPromptEndsTheGameWithFAIL)
{
	const Game game;
	harness::write_file(settings_file(game), "[General]\r\nbMO2Compatibility = yes\r\n");
	const auto run = game.run({ L"--boxes=yes" });
	ASSERT_EQ(run.boxes.size(), 1u);
	EXPECT_EQ(run.boxes[0].answer, "yes");
	EXPECT_EQ(run.exit_code, kExitGameCode);
	// The game ends inside the preload entry, so its return is never logged. The critical line
	// checked next must already be in the log by then.
	EXPECT_FALSE(run.has("preload: returned"));
	expect_critical_line(run, mismatch_detail("yes"));
}

TEST(SettingsFile, UnreadableFileIsReportedAndNotReplaced)
{
	const Game game;
	// Opening a folder as a file fails with a permission error, a read failure that needs no
	// change of access rights.
	fs::create_directories(settings_file(game));  // a folder where the file should be
	const auto run = game.run();
	ASSERT_EQ(run.boxes.size(), 1u);
	expect_prompt(run.boxes[0], "Ini::Parse(",
	    "DKU_C: Parser#0: Loading failed! -> Data\\SFSE\\Plugins\\Vantrel.ini\nPermission denied");
	// The failed read must not be taken for a missing file, which would lead to the default file
	// being written.
	EXPECT_TRUE(fs::is_directory(settings_file(game)));
	expect_game_ran(run);
}

TEST(SettingsFile, TextEncodingsAndSpellingsAsTheGuardSeesThem)
{
	using namespace std::string_literals;
	const std::string on = "[General]\r\nbMO2Compatibility = true\r\n";
	// Puts the byte order mark first and then widens each character with a zero byte: t is 74 00
	// in little endian and 00 74 in big endian. That is right for ASCII text such as this.
	const auto utf16 = [&](bool big_endian) {
		std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
		for (const char c : on) {
			// The s suffix keeps the zero byte; a plain "\0" would convert to an empty string and
			// add nothing.
			bytes += big_endian ? "\0"s + c : c + "\0"s;
		}
		return bytes;
	};
	const auto load_failure = [](std::string_view why) {
		return fmt::format("DKU_C: Parser#0: Loading failed! -> Data\\SFSE\\Plugins\\Vantrel.ini\n{} Save the file as "
		                   "UTF-8 text, then start the game again.",
		    why);
	};
	struct Case
	{
		const char* name;
		std::string bytes;
		std::string prompt;  // the prompt's detail from Parse, if there is one
		// True when the file's value is read as true. The guard then stays quiet although its Data
		// folder exists.
		bool guard_off;
		std::string log;  // a warning line's message, if there is one
	};
	// The offsets follow from the bytes: the valid text is 11 + 26 = 37 bytes long, so a NUL added
	// to it lies at offset 37, and in the Windows-1252 comment four ASCII bytes precede the first
	// bad one. That literal is split before the e, which would otherwise be read as a hex digit of
	// the escape. The value of 1 MB is quoted as 200 letters and an ellipsis.
	const Case cases[] = {
		{ "UTF-16 LE", utf16(false), {}, true, {} },
		{ "UTF-16 BE", utf16(true), {}, true, {} },
		{ "NUL byte", on + '\0', load_failure("The file holds a NUL character at byte offset 37."), false, {} },
		{ "Windows-1252 text",
		    "; Gr\xF6\xDF"
		    "e\r\n" +
		        on,
		    load_failure("The file is not UTF-8 text: byte offset 4 holds no UTF-8 character."), false, {} },
		{ "key in lower case", "[General]\r\nbmo2compatibility = true\r\n", {}, false,
		    "DKU_C: Parser#0: bmo2compatibility under [General] in Data\\SFSE\\Plugins\\Vantrel.ini is not applied: "
		    "letter case counts in keys. Write it as bMO2Compatibility." },
		{ "exact false, then lower case true", "[General]\r\nbMO2Compatibility = false\r\nbmo2compatibility = true\r\n",
		    {}, false,
		    "DKU_C: Parser#0: bmo2compatibility under [General] in Data\\SFSE\\Plugins\\Vantrel.ini is not applied: "
		    "letter case counts in keys. Write it as bMO2Compatibility." },
		{ "lower case false, then exact true", "[General]\r\nbmo2compatibility = false\r\nbMO2Compatibility = true\r\n",
		    {}, true,
		    "DKU_C: Parser#0: bmo2compatibility under [General] in Data\\SFSE\\Plugins\\Vantrel.ini is not applied: "
		    "letter case counts in keys. Write it as bMO2Compatibility." },
		{ "value of 1 MB", "[General]\r\nbMO2Compatibility = " + std::string(1 << 20, 'y') + "\r\n",
		    mismatch_detail(std::string(200, 'y') + "\xE2\x80\xA6"), false, {} },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		const Game game;
		fs::create_directories(harness::my_games() / "Data");
		harness::write_file(settings_file(game), test.bytes);
		const auto run = game.run();

		// Counts the boxes already accounted for. A prompt takes index 0 and moves the guard's box
		// to 1; without a prompt the guard's box is at 0.
		std::size_t box = 0;
		if (!test.prompt.empty()) {
			ASSERT_GT(run.boxes.size(), box);
			// The two kinds of prompt come from different functions: a file that cannot be loaded
			// is reported by Parse, a bad value by err_mismatch.
			const auto function =
			    test.prompt.starts_with("DKU_C: Parser#0: Loading") ? "Ini::Parse(" : "Ini::err_mismatch(";
			expect_prompt(run.boxes[box++], function, test.prompt);
			expect_critical_line(run, test.prompt);
		}
		if (test.guard_off) {
			EXPECT_EQ(run.boxes.size(), box);
			expect_game_ran(run);
		} else {
			// The exact count also catches a second prompt or a repeated report.
			ASSERT_EQ(run.boxes.size(), box + 1);
			EXPECT_EQ(run.boxes[box].caption, "Vantrel.dll");  // the guard, on: the file set nothing
			EXPECT_EQ(run.exit_code, 1u);
		}
		if (!test.log.empty()) {
			// A key in the wrong letter case is logged as a warning and raises no box, so the log
			// is the one place where it shows.
			const auto record = run.log.find("][warning](ini.cpp:");
			ASSERT_NE(record, std::string::npos) << run.log;
			EXPECT_NE(run.log.find(fmt::format(") {}\r\n", test.log), record), std::string::npos) << run.log;
		}
		// Whatever the outcome, the file must keep its bytes, including those that are not valid
		// text.
		EXPECT_EQ(harness::read_file(settings_file(game)), test.bytes);
	}
}

TEST(SettingsFile, MissingPluginsFolderIsReportedAsAWriteFailure)
{
	const Game game;
	// The plugin is loaded by its full path while the current directory has no Data folder, so the
	// relative path of the settings file leads nowhere.
	const auto install = game.folder_without_data();
	// Without its address library there the plugin could not patch, so no message is sent.
	const auto run = game.run(
	    { L"--plugin=" + (game.plugins() / "Vantrel.dll").wstring(), L"--cd=" + install.wstring(), L"--messages=" });
	ASSERT_EQ(run.boxes.size(), 1u);
	expect_prompt(run.boxes[0], "Ini::Write(", "DKU_C: Parser#0: Writing file failed!\nNo such file or directory");
	// The failed write must not create the missing folders on the way.
	EXPECT_FALSE(fs::exists(install / "Data"));
	expect_game_ran(run);
}
