// Preload answers true on every path on which it returns: the host unloads a
// plugin that answers false and never calls its load.
#include "tests/wine/harness.h"

#include <gtest/gtest.h>

namespace
{
	using harness::Game;
	namespace fs = harness::fs;

	// What the host saw of the plugin's two entries, in order.
	std::vector<std::string> entry_lines(const harness::Run& run)
	{
		std::vector<std::string> lines;
		for (const auto& line : run.transcript) {
			if (line.starts_with("preload:") || line.starts_with("load:") || line.starts_with("plugin: ")) {
				lines.push_back(line);
			}
		}
		return lines;
	}
}

TEST(PreloadAnswer, TrueOnEveryPathOnWhichPreloadReturns)
{
	struct Case
	{
		const char* path;
		fs::path root;              // empty: a fresh folder named after the test
		std::string_view settings;  // Vantrel.ini, if the case writes one
		bool my_games_data;         // a Data folder in My Games
	};
	const Case cases[] = {
		{ "a normal start", {}, {}, false },
		// Its code page cannot write the folder's Cyrillic name.
		{ "inactive", harness::bin_dir().parent_path() / "wine-games" / L"\u0418\u0433\u0440\u044B", {}, false },
		{ "bMO2Compatibility", {}, "[General]\r\nbMO2Compatibility = true\r\n", true },
		{ "a settings prompt answered No", {}, "[General]\r\nbMO2Compatibility = yes\r\n", false },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.path);
		const auto game = c.root.empty() ? Game {} : Game { c.root };
		if (!c.settings.empty()) {
			harness::write_file(game.plugins() / "Vantrel.ini", c.settings);
		}
		if (c.my_games_data) {
			fs::create_directories(harness::my_games() / "Data");
		}
		const auto run = game.run({ L"--boxes=no,ok" });
		EXPECT_EQ(entry_lines(run), (std::vector<std::string> { "plugin: loaded Vantrel.dll", "preload: returned",
		                                "preload: answered 0x01", "load: returned true" }));
		EXPECT_TRUE(run.has("exit: normal"));
		EXPECT_EQ(run.exit_code, 0u);
	}
}
