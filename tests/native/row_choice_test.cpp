#include "Plugin/shared/row_choice.h"

#include <gtest/gtest.h>

TEST(RowChoice, TheRowForTheGameOrTheMadeForRowWithTheVersionWarning)
{
	using REL::database::Platform;
	using Kind = RowChoice::Kind;
	constexpr REL::Version kNext { 1, 10, 40, 0 };
	constexpr REL::Version kOld { 1, 10, 30, 0 };
	const CallSiteRow rows[] = {
		kMadeForRow,
		{ kNext, Platform::steam,
		    { { { 1, 10, 0 }, { 2, 20, 0 }, { 3, 30, 0 }, { 4, 40, 0 }, { 5, 50, 0 }, { 6, 60, 0 }, { 7, 70, 0 } } } },
	};
	const auto made_for = kMadeForGame.string(".");
	const auto warning = [&](const std::string& game) {
		return "This game is version " + game + ", but Vantrel was made for game version " + made_for +
		       "; the game may not work with it. Look for a Vantrel update for game version " + game + ".";
	};
	struct Case
	{
		const char* what;
		REL::Version game;
		Platform platform;
		Kind kind;
		const CallSiteRow* row;
		std::optional<std::string> warning;
		std::optional<std::string> note;
	};
	const Case cases[] = {
		{ "made-for game on Steam", kMadeForGame, Platform::steam, Kind::made_for, &rows[0], {}, {} },
		{ "made-for game on the Microsoft Store", kMadeForGame, Platform::microsoft_store, Kind::made_for, &rows[0], {},
		    {} },
		{ "a row for the game's platform", kNext, Platform::steam, Kind::ported, &rows[1], {},
		    "Using the call sites of game version 1.10.40.0 (Steam)" },
		{ "a row for the other platform only", kNext, Platform::microsoft_store, Kind::none, &rows[0],
		    warning("1.10.40.0"), {} },
		{ "no row for the version", kOld, Platform::steam, Kind::none, &rows[0], warning("1.10.30.0"), {} },
	};
	for (const auto& c : cases) {
		const auto chosen = ChooseRow(rows, c.game, c.platform);
		EXPECT_EQ(chosen.kind, c.kind) << c.what;
		EXPECT_EQ(&chosen.row, c.row) << c.what;
		EXPECT_EQ(chosen.game, c.game) << c.what;
		EXPECT_EQ(VersionWarning(chosen), c.warning) << c.what;
		EXPECT_EQ(PortedRowNote(chosen), c.note) << c.what;
	}
}

TEST(RowChoice, ARowForBothPlatformsIsNamedSo)
{
	const CallSiteRow rows[] = { kMadeForRow, { { 1, 10, 40, 0 }, std::nullopt, kMadeForRow.sites } };
	EXPECT_EQ(PortedRowNote(ChooseRow(rows, { 1, 10, 40, 0 }, REL::database::Platform::microsoft_store)),
	    "Using the call sites of game version 1.10.40.0 (Steam and Microsoft Store)");
}
