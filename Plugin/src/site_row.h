#pragma once
// Which row of call sites the hooks take for the running game, and what they log about it.
#include "Plugin/shared/call_sites.h"

#include <span>
#include <string>

struct SiteRowChoice
{
	const CallSiteRow& row;
	// The version the site reports advise for: a game with a row of its own counts
	// as the one its sites were found for, so a site that does not fit there means
	// a library that does not match the game.
	REL::Version report_version;
	std::string warning;  // empty unless the game has no row
	std::string note;     // names a row other than the made-for one
};

// The row for the game among rows, the made-for row first; without one, the made-for row.
SiteRowChoice ChooseSiteRow(
    std::span<const CallSiteRow> rows, const REL::Version& game, REL::database::Platform platform);
