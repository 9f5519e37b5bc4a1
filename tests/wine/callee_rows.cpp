#include "standin/callee_ids.h"
#include "standin/old_game_version.h"
#include "tests/wine/test_rows.h"

// The shipped rows, then a row for the stand-in game of the version before the
// made-for one: the made-for row's sites, each with the id of the stand-in's
// function it calls.
namespace
{
	consteval CallSiteRow OldGameRow()
	{
		CallSiteRow row { { STANDIN_OLD_GAME_VERSION_PARTS }, std::nullopt, kMadeForRow.sites };
		for (std::size_t i = 0; i < row.sites.size(); ++i) {
			row.sites[i].callee = game::kCalleeIds[i];
		}
		return row;
	}

	constexpr CallSiteRow kOldGame[] = { OldGameRow() };

	[[gnu::section(VANTREL_ROWS_SECTION)]] constinit const auto kRows = RowsWith(kOldGame);
}

CallSiteRows PluginCallSiteRows()
{
	return kRows;
}
