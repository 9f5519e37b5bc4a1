/*
 * Looks up the row of call sites for the running game and platform, and falls back to the first
 * row with a warning when none matches.
 */
#include "Plugin/src/site_row.h"

#include "Plugin/shared/version_warning.h"

#include <fmt/format.h>

SiteRowChoice ChooseSiteRow(
    std::span<const CallSiteRow> rows, const REL::Version& game, REL::database::Platform platform)
{
	// rows must hold at least one entry and outlive the result, which refers into them.
	const auto& made_for = rows.front();
	if (const auto* row = FindCallSites(rows, game, platform)) {
		if (row == &made_for) {
			return { *row, game, {}, {} };
		}
		return { *row, made_for.game, {},
			fmt::format("Using the call sites of game version {} ({})", row->game.string("."),
			    row->platform ? REL::database::platform_name(*row->platform) : "Steam and Microsoft Store") };
	}
	return { made_for, game, VersionWarning(game), {} };
}
