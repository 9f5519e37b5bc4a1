#include "Plugin/src/plugin_rows.h"

#include <algorithm>
#include <array>

// The shipped rows, then the row the porter printed for the next stand-in game.
namespace
{
	constexpr CallSiteRow kPorted[] = {
#include "ported_row.inc"
	};

	constexpr auto Rows()
	{
		std::array<CallSiteRow, std::size(kCallSites) + std::size(kPorted)> rows {};
		std::ranges::copy(kCallSites, rows.begin());
		std::ranges::copy(kPorted, rows.begin() + std::size(kCallSites));
		return rows;
	}

	[[gnu::section(VANTREL_ROWS_SECTION)]] const auto kRows = Rows();
}

std::span<const CallSiteRow> PluginCallSiteRows()
{
	return kRows;
}
