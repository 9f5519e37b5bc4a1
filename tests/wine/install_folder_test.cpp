#include "support/text.h"
#include "tests/wine/harness.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace
{
	using harness::Game;
	namespace fs = harness::fs;
	constexpr auto npos = std::string::npos;

	// The prefix's ANSI code page is 1252: it writes "Größe" but neither "Игры"
	// nor "Łódź", which its narrow text turns into the look-alike "Lódz".
	const std::wstring kCyrillic = L"\u0418\u0433\u0440\u044B";
	const std::wstring kPolish = L"\u0141\u00F3d\u017A";
	const std::wstring kGerman = L"Gr\u00F6\u00DFe Spiele";

	fs::path install_folder(const std::wstring& name)
	{
		return harness::bin_dir().parent_path() / "wine-games" / name;
	}

	std::string utf8(const fs::path& path)
	{
		return wide_to_utf8(path.wstring()).value();
	}

	bool patched(const harness::Run& run, int site)
	{
		return run.after(fmt::format("site {} after call: ", site)).find("module=Vantrel.dll") != npos;
	}

	void expect_inactive_box(const harness::Run& run, const fs::path& root)
	{
		ASSERT_EQ(run.boxes.size(), 1u);
		EXPECT_EQ(run.boxes[0].caption, "Vantrel.dll");
		EXPECT_EQ(run.boxes[0].answer, "ok");
		const auto& body = run.boxes[0].body;
		EXPECT_TRUE(body.starts_with("Vantrel is inactive.")) << body;
		EXPECT_NE(body.find(fmt::format("\n{}\n", utf8(root))), npos) << body;
		EXPECT_NE(body.find("install the game in a folder whose name uses only letters of the system's language"), npos)
		    << body;
		EXPECT_NE(run.log.find("][error](game_root.cpp:"), npos) << run.log;
		EXPECT_NE(run.log.find(utf8(root)), npos) << run.log;
	}
}

TEST(InstallFolder, OneTheCodePageCannotWriteLeavesTheGameUnpatchedAfterABox)
{
	for (const auto& name : { kCyrillic, kPolish }) {
		SCOPED_TRACE(utf8(name));
		const Game game { install_folder(name) };
		const auto run = game.run();
		EXPECT_EQ(run.exit_code, 0u);
		expect_inactive_box(run, game.root);
		for (int site = 1; site <= 7; ++site) {
			EXPECT_FALSE(patched(run, site)) << "site " << site;
		}
		EXPECT_TRUE(run.has("site 7 after: result=0 overrun=no path=" + run.my_games_root()));
		EXPECT_TRUE(run.has("exit: normal"));
	}
}

TEST(InstallFolder, WhileThePluginIsInactiveTheMyGamesDataFolderStaysInUse)
{
	const Game game { install_folder(kCyrillic) };
	fs::create_directories(harness::my_games() / "Data");
	const auto run = game.run();
	EXPECT_EQ(run.exit_code, 0u);
	expect_inactive_box(run, game.root);
	EXPECT_TRUE(run.has("exit: normal"));
}

TEST(InstallFolder, OneTheCodePageWritesReachesTheGameByteForByte)
{
	const Game game { install_folder(kGerman) };
	const auto root = wide_to_file_text(game.root.wstring()).value() + "\\";
	ASSERT_EQ(root.find('?'), npos);
	const auto run = game.run();
	EXPECT_EQ(run.exit_code, 0u);
	EXPECT_TRUE(run.boxes.empty()) << (run.boxes.empty() ? "" : run.boxes[0].body);
	for (int site = 1; site <= 7; ++site) {
		EXPECT_TRUE(patched(run, site)) << "site " << site;
	}
	EXPECT_TRUE(run.has(fmt::format(
	    "site 1 after: args123=unchanged stack-args=unchanged return=site+5 result=unchanged a4={0} path={0}Data\\",
	    root)));
	EXPECT_TRUE(run.has("site 5 after: path=" + root + "Data\\Textures\\MOTD_Media\\"));
	EXPECT_TRUE(run.has("site 7 after: result=0 overrun=no path=" + root));
}
