#include "tests/wine/harness.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
	using harness::Game;
	namespace fs = harness::fs;

	// Lines as the file holds them, each without its CR LF; a line that lacks the CR fails.
	std::vector<std::string> crlf_lines(const std::string& log)
	{
		std::vector<std::string> lines;
		std::size_t start = 0;
		for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
			EXPECT_TRUE(end > start && log[end - 1] == '\r') << "no CR LF after: " << log.substr(start, end - start);
			lines.push_back(log.substr(start, end > start ? end - start - 1 : 0));
		}
		EXPECT_EQ(start, log.size()) << "unterminated last line";
		return lines;
	}

	const std::regex kFinalLine { R"(\[\d\d/\d\d/\d\d \d\d:\d\d:\d\d\]\[(\w+)\]\(([^:]+):(\d+)\) (.*))" };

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
	EXPECT_EQ(lines[0].text, "Logger init - Starfield 20400");
	EXPECT_EQ(lines[1].level, "info");
	EXPECT_EQ(lines[1].file, "main.cpp");
	EXPECT_EQ(lines[1].text, "Vantrel v20400 preloaded");
	EXPECT_EQ(lines[2].file, "main.cpp");
	EXPECT_EQ(lines[2].text, "Vantrel v20400 loaded");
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
	EXPECT_TRUE(run.has("exit: normal"));
}
