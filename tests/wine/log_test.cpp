#include "Plugin/version.h"
#include "tests/wine/harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>

namespace
{
	using harness::Game;
	namespace fs = harness::fs;

	// The file's records: each ends with CR LF; a message's own line feeds stay inside its record.
	std::vector<std::string> crlf_lines(const std::string& log)
	{
		std::vector<std::string> lines;
		std::size_t start = 0;
		for (std::size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
			lines.push_back(log.substr(start, end - start));
		}
		EXPECT_EQ(start, log.size()) << "last line does not end with CR LF: " << log.substr(start);
		return lines;
	}

	const std::regex kFirstLine { R"(\[\d\d:\d\d:\d\d\.\d{3}\] \[ *\d+ *\] \[([TDIWEC])\] ([\s\S]*))" };
	const std::regex kFinalLine { R"(\[\d\d/\d\d/\d\d \d\d:\d\d:\d\d\]\[(\w+)\]\(([^:]+):(\d+)\) ([\s\S]*))" };

	struct FinalLine
	{
		std::string level, file, text;
	};

	std::vector<FinalLine> final_lines(const std::string& log)
	{
		std::vector<FinalLine> lines;
		for (const auto& line : crlf_lines(log)) {
			std::smatch match;
			EXPECT_TRUE(std::regex_match(line, match, kFinalLine)) << line;
			if (!match.empty()) {
				EXPECT_GT(std::stoi(match[3].str()), 0);
				lines.push_back({ match[1].str(), match[2].str(), match[4].str() });
			}
		}
		return lines;
	}
}

TEST(Log, NormalStartKeepsOnlyTheFinalLoggersLinesInOrder)
{
	const auto run = Game {}.run();
	ASSERT_EQ(run.exit_code, 0u);
	const auto lines = final_lines(run.log);
	ASSERT_GE(lines.size(), 3u) << run.log;
	EXPECT_EQ(lines[0].level, "info");
	EXPECT_EQ(lines[0].text, "Logger init - Starfield " VANTREL_VERSION_NUMBER_TEXT);
	EXPECT_EQ(lines[1].level, "info");
	EXPECT_EQ(lines[1].file, "main.cpp");
	EXPECT_EQ(lines[1].text, "Vantrel v" VANTREL_VERSION_NUMBER_TEXT " preloaded");
	EXPECT_EQ(lines[2].file, "main.cpp");
	EXPECT_EQ(lines[2].text, "Vantrel v" VANTREL_VERSION_NUMBER_TEXT " loaded");
	for (const auto& line : lines) {
		EXPECT_NE(line.level, "debug") << line.text;
	}
}

TEST(Log, FatalReportWritesItsMessageAtCriticalBeforeTheBox)
{
	const Game game;
	fs::create_directories(harness::my_games() / "Data");
	const auto run = game.run();
	ASSERT_EQ(run.boxes.size(), 1u);
	// The message spans lines of its own; only its first line carries the prefix.
	const auto at = run.log.find("][critical](main.cpp:");
	ASSERT_NE(at, std::string::npos) << run.log;
	EXPECT_NE(run.log.find(") \n\nA Data folder has been detected", at), std::string::npos);
}

TEST(Log, PluginRunsOnWhenItsLogFolderCannotBeMade)
{
	const Game game;
	harness::write_file(harness::my_games() / "SFSE" / "Logs", "a file where the folder should be");
	const auto run = game.run();
	EXPECT_EQ(run.exit_code, 0u);
	EXPECT_TRUE(run.boxes.empty());
	EXPECT_TRUE(run.has("load: returned true"));
	EXPECT_TRUE(run.has("site 7 after: result=0 overrun=no path=" + game.root.string() + "\\"));
	EXPECT_TRUE(run.has("exit: normal"));
}

TEST(Log, WhenItsFileCannotBeOpenedTheLogIsBelowTheInstallFolder)
{
	using Held = std::unique_ptr<void, decltype(&CloseHandle)>;
	const std::pair<const char*, std::function<Held()>> cases[] = {
		{ "a file where the Logs folder should be",
		    [] {
		        harness::write_file(harness::my_games() / "SFSE" / "Logs", "a file where the folder should be");
		        return Held { nullptr, &CloseHandle };
		    } },
		{ "the file held by another program that shares it with no one",
		    [] {
		        fs::create_directories(harness::log_file().parent_path());
		        return Held { CreateFileW(harness::log_file().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
			                      CREATE_ALWAYS, 0, nullptr),
			        &CloseHandle };
		    } },
	};
	for (const auto& [what, block] : cases) {
		SCOPED_TRACE(what);
		const Game game;
		const auto held = block();
		const auto run = game.run();
		EXPECT_EQ(run.exit_code, 0u);
		EXPECT_TRUE(run.boxes.empty());
		EXPECT_TRUE(run.has("exit: normal"));
		const auto lines = final_lines(harness::read_file(game.root / "My Games\\Starfield\\SFSE\\Logs\\Vantrel.log"));
		ASSERT_GE(lines.size(), 4u);
		EXPECT_EQ(lines[0].text, "Logger init - Starfield 20400");
		EXPECT_EQ(lines[1].level, "warning");
		EXPECT_TRUE(lines[1].text.starts_with("Failed opening file " + harness::log_file().string())) << lines[1].text;
		EXPECT_TRUE(lines[1].text.ends_with("; the log is below the install folder instead")) << lines[1].text;
		EXPECT_EQ(lines[2].text, "Vantrel v20400 preloaded");
		EXPECT_EQ(lines[3].text, "Vantrel v20400 loaded");
	}
}

TEST(Log, TheDocumentsLogNamesTheOlderLogBelowTheInstallFolderAndLeavesIt)
{
	const Game game;
	const auto refused = harness::my_games() / "SFSE" / "Logs";
	const auto older = game.root / "My Games\\Starfield\\SFSE\\Logs\\Vantrel.log";
	// The first start cannot write in Documents; the second can again.
	harness::write_file(refused, "a file where the folder should be");
	ASSERT_EQ(game.run({ L"--refuse-listener" }).exit_code, 0u);
	const auto first = harness::read_file(older);
	ASSERT_NE(first.find("Failed to register messaging listener for SFSE"), std::string::npos) << first;
	fs::remove(refused);

	const auto run = game.run();
	ASSERT_EQ(run.exit_code, 0u);
	const auto lines = final_lines(run.log);
	ASSERT_GE(lines.size(), 3u) << run.log;
	EXPECT_EQ(lines[0].text, "Logger init - Starfield " VANTREL_VERSION_NUMBER_TEXT);
	EXPECT_EQ(lines[1].level, "info");
	EXPECT_EQ(lines[1].text, older.string() +
	                             " is an older start's log, from a start that could not write it here; this log is "
	                             "the current one");
	EXPECT_EQ(lines[2].text, "Vantrel v" VANTREL_VERSION_NUMBER_TEXT " preloaded");
	EXPECT_EQ(harness::read_file(older), first) << "the older log changed";
}

TEST(Log, EachStartBeginsTheLogAnew)
{
	struct Case
	{
		const char* where;
		bool documents_refused;  // a file where the Documents Logs folder should be
	};
	// In Documents the host binding's first log opens the file anew as well; below
	// the install folder the final log is the only one that writes it.
	const Case cases[] = { { "in Documents", false }, { "below the install folder", true } };
	for (const auto& c : cases) {
		SCOPED_TRACE(c.where);
		const Game game;
		if (c.documents_refused) {
			harness::write_file(harness::my_games() / "SFSE" / "Logs", "a file where the folder should be");
		}
		const auto log =
		    c.documents_refused ? game.root / "My Games\\Starfield\\SFSE\\Logs\\Vantrel.log" : harness::log_file();
		// The earlier start leaves a line of its own.
		game.run({ L"--refuse-listener" });
		const auto earlier = harness::read_file(log);
		ASSERT_NE(earlier.find("Failed to register messaging listener for SFSE"), std::string::npos) << earlier;

		ASSERT_EQ(game.run().exit_code, 0u);
		const auto lines = final_lines(harness::read_file(log));
		ASSERT_FALSE(lines.empty());
		EXPECT_EQ(lines[0].text, "Logger init - Starfield " VANTREL_VERSION_NUMBER_TEXT);
		for (std::size_t i = 1; i < lines.size(); ++i) {
			EXPECT_FALSE(lines[i].text.starts_with("Logger init")) << "a second start at line " << i;
			EXPECT_NE(lines[i].text, "Failed to register messaging listener for SFSE");
		}
	}
}

TEST(Log, PluginRunsOnWhenNeitherPlaceTakesTheLog)
{
	const Game game;
	harness::write_file(harness::my_games() / "SFSE" / "Logs", "a file where the folder should be");
	harness::write_file(game.root / "My Games", "a file where the folder should be");
	const auto run = game.run();
	EXPECT_EQ(run.exit_code, 0u);
	EXPECT_TRUE(run.boxes.empty());
	EXPECT_TRUE(run.has("site 7 after: result=0 overrun=no path=" + game.root.string() + "\\"));
	EXPECT_TRUE(run.has("exit: normal"));
}

TEST(Log, FatalReportDuringHostBindingLeavesTheFirstLoggersLines)
{
	// The version is read inside the host binding, after the first setup and before the final one.
	const Game game;
	const auto run = game.run({}, L"StarfieldNoVersion.exe");
	ASSERT_EQ(run.exit_code, 1u);
	const auto lines = crlf_lines(run.log);
	ASSERT_FALSE(lines.empty());
	std::smatch first;
	ASSERT_TRUE(std::regex_match(lines[0], first, kFirstLine)) << lines[0];
	EXPECT_EQ(first[1].str(), "C");
	EXPECT_TRUE(first[2].str().starts_with("Failed to read the game version from:\n")) << first[2];
	for (const auto& line : lines) {
		EXPECT_FALSE(std::regex_match(line, kFinalLine)) << line;
	}
}

TEST(Log, RefusedListenerIsAnErrorLine)
{
	const auto run = Game {}.run({ L"--refuse-listener" });
	ASSERT_EQ(run.exit_code, 0u);
	const auto lines = final_lines(run.log);
	ASSERT_EQ(lines.size(), 4u) << run.log;
	EXPECT_EQ(lines[3].level, "error");
	EXPECT_EQ(lines[3].text, "Failed to register messaging listener for SFSE");
}
