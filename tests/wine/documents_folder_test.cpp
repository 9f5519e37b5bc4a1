#include "Plugin/version.h"
#include "support/text.h"
#include "tests/wine/documents_redirect.h"
#include "tests/wine/harness.h"

#include <gtest/gtest.h>

namespace
{
	using harness::DocumentsRedirect;
	using harness::Game;
	namespace fs = harness::fs;
	constexpr auto npos = std::string::npos;

	std::string utf8(const fs::path& path)
	{
		return wide_to_utf8(path.wstring()).value();
	}
}

TEST(DocumentsFolder, NonAsciiLettersShowInTheGuardsBoxAndTheLogIsWrittenThere)
{
	// One name in the ANSI code page of the prefix (1252), one outside it.
	for (const std::wstring name :
	    { L"Dokumente J\u00FCrgen", L"\u0414\u043E\u043A\u0443\u043C\u0435\u043D\u0442\u044B" }) {
		SCOPED_TRACE(utf8(name));
		const Game game;
		const auto documents = game.root / name;
		fs::create_directories(documents / "My Games" / "Starfield" / "Data");
		const DocumentsRedirect redirect { documents };
		ASSERT_EQ(harness::documents(), documents);

		const auto run = game.run();
		EXPECT_EQ(run.exit_code, 1u);
		ASSERT_EQ(run.boxes.size(), 1u);
		const auto my_games_data = utf8(documents / "My Games\\Starfield\\Data\\");
		const auto& body = run.boxes[0].body;
		EXPECT_NE(body.find("The path to this folder is:\n" + my_games_data + "\n\n"), npos) << body;
		EXPECT_NE(body.find("The path to the game's Data folder is: \n" + utf8(game.root / "Data") + "\n\n"), npos)
		    << body;
		EXPECT_NE(run.log.find("Logger init - Starfield " VANTREL_VERSION_NUMBER_TEXT), npos) << run.log;
		EXPECT_NE(run.log.find("The path to this folder is:\n" + my_games_data + "\n\n"), npos) << run.log;
	}
}

TEST(DocumentsFolder, UnavailableSkipsTheGuardAndTheLogGoesBelowTheInstallFolder)
{
	const Game game;
	// Where a guard that went on without the Documents folder would look.
	fs::create_directories(game.root / "My Games" / "Starfield" / "Data");
	const DocumentsRedirect redirect { game.root / "No Documents" };
	ASSERT_TRUE(harness::documents().empty()) << "the shell still gives a Documents folder";

	const auto run = game.run();
	EXPECT_EQ(run.exit_code, 0u);
	EXPECT_TRUE(run.boxes.empty()) << (run.boxes.empty() ? "" : run.boxes[0].body);
	EXPECT_TRUE(run.has("preload: returned"));
	EXPECT_TRUE(run.has("load: returned true"));
	// Read from My Games\Starfield\SFSE\Logs\Vantrel.log in the install folder.
	EXPECT_NE(run.log.find("Logger init - Starfield " VANTREL_VERSION_NUMBER_TEXT), npos) << run.log;
	EXPECT_NE(run.log.find("Vantrel v" VANTREL_VERSION_NUMBER_TEXT " preloaded"), npos) << run.log;
	EXPECT_NE(run.log.find("Vantrel v" VANTREL_VERSION_NUMBER_TEXT " loaded"), npos) << run.log;
	EXPECT_FALSE(fs::exists(game.root / "No Documents"));
}

TEST(DocumentsFolder, UnavailableLeavesTheFirstLogSetupWithoutAFile)
{
	// Without a version resource the report comes from inside SFSE::Init, after the
	// first setup and before the second: any file it made would hold the report.
	const Game game;
	const DocumentsRedirect redirect { game.root / "No Documents" };
	const auto run = game.run({}, L"StarfieldNoVersion.exe");
	EXPECT_EQ(run.exit_code, 1u);
	ASSERT_EQ(run.boxes.size(), 1u);
	EXPECT_NE(run.boxes[0].body.find("Failed to read the game version from:\n"), npos) << run.boxes[0].body;
	EXPECT_FALSE(fs::exists(game.root / "My Games"));
	EXPECT_FALSE(fs::exists(game.root / "No Documents"));
}
