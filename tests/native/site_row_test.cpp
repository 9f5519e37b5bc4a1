#include "Plugin/src/plugin_info.h"
#include "Plugin/src/site_row.h"

#include <gtest/gtest.h>

TEST(SiteRow, TheRowForTheGameOrTheMadeForRowWithTheVersionWarning)
{
	using REL::database::Platform;
	constexpr REL::Version kNext { 1, 10, 40, 0 };
	constexpr REL::Version kOld { 1, 10, 30, 0 };
	const CallSiteRow rows[] = {
		kMadeForRow,
		{ kNext, Platform::steam,
		    { { { 1, 10, 0 }, { 2, 20, 0 }, { 3, 30, 0 }, { 4, 40, 0 }, { 5, 50, 0 }, { 6, 60, 0 }, { 7, 70, 0 } } } },
	};
	const auto made_for = Plugin::kGameVersion.string(".");
	const auto warning = [&](const std::string& game) {
		return "This game is version " + game + ", but Vantrel was made for game version " + made_for +
		       "; the game may not work with it. Look for a Vantrel update for game version " + game + ".";
	};
	struct Case
	{
		const char* what;
		REL::Version game;
		Platform platform;
		const CallSiteRow* row;
		REL::Version report_version;
		std::string warning;
		std::string note;
	};
	const Case cases[] = {
		{ "made-for game on Steam", Plugin::kGameVersion, Platform::steam, &rows[0], Plugin::kGameVersion, "", "" },
		{ "made-for game on the Microsoft Store", Plugin::kGameVersion, Platform::microsoft_store, &rows[0],
		    Plugin::kGameVersion, "", "" },
		{ "a row for the game's platform", kNext, Platform::steam, &rows[1], Plugin::kGameVersion, "",
		    "Using the call sites of game version 1.10.40.0 (Steam)" },
		{ "a row for the other platform only", kNext, Platform::microsoft_store, &rows[0], kNext, warning("1.10.40.0"),
		    "" },
		{ "no row for the version", kOld, Platform::steam, &rows[0], kOld, warning("1.10.30.0"), "" },
	};
	for (const auto& c : cases) {
		const auto chosen = ChooseSiteRow(rows, c.game, c.platform);
		EXPECT_EQ(&chosen.row, c.row) << c.what;
		EXPECT_EQ(chosen.report_version, c.report_version) << c.what;
		EXPECT_EQ(chosen.warning, c.warning) << c.what;
		EXPECT_EQ(chosen.note, c.note) << c.what;
	}
}

TEST(SiteRow, ARowForBothPlatformsIsNamedSo)
{
	const CallSiteRow rows[] = { kMadeForRow, { { 1, 10, 40, 0 }, std::nullopt, kMadeForRow.sites } };
	EXPECT_EQ(ChooseSiteRow(rows, { 1, 10, 40, 0 }, REL::database::Platform::microsoft_store).note,
	    "Using the call sites of game version 1.10.40.0 (Steam and Microsoft Store)");
}
