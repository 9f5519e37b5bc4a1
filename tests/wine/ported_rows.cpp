#include "tests/wine/test_rows.h"

// The shipped rows, then the row the porter printed for the next stand-in game.
namespace
{
	constexpr CallSiteRow kPorted[] = {
#include "ported_row.inc"
	};

	[[gnu::section(VANTREL_ROWS_SECTION)]] constinit const auto kRows = RowsWith(kPorted);
}

CallSiteRows PluginCallSiteRows()
{
	return kRows;
}
