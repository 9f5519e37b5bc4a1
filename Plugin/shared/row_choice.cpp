#include "Plugin/shared/row_choice.h"

#include <fmt/format.h>

RowChoice ChooseRow(const CallSiteRows& rows, const REL::Version& game, REL::database::Platform platform)
{
	const auto* row = FindCallSites(rows.all(), game, platform);
	if (!row) {
		return { RowChoice::Kind::none, rows.made_for(), game };
	}
	return { row == &rows.made_for() ? RowChoice::Kind::made_for : RowChoice::Kind::ported, *row, game };
}

std::string RowName(const REL::Version& game, const std::optional<REL::database::Platform>& platform)
{
	return fmt::format(
	    "{} ({})", game.string("."), platform ? REL::database::platform_name(*platform) : "Steam and Microsoft Store");
}

std::optional<std::string> VersionWarning(const RowChoice& choice)
{
	if (choice.kind != RowChoice::Kind::none) {
		return std::nullopt;
	}
	const auto game = choice.game.string(".");
	return fmt::format("This game is version {}, but Vantrel was made for game version {}; the game may not work "
	                   "with it. Look for a Vantrel update for game version {}.",
	    game, kMadeForGame.string("."), game);
}

std::optional<std::string> PortedRowNote(const RowChoice& choice)
{
	if (choice.kind != RowChoice::Kind::ported) {
		return std::nullopt;
	}
	return "Using the call sites of game version " + RowName(choice.row.game, choice.row.platform);
}
