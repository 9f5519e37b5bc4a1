#pragma once
// The rows of call sites a plugin built for a test holds: the shipped rows, then rows of its own, none of
// them shadowed.
#include "Plugin/src/plugin_rows.h"

#include <algorithm>
#include <array>
#include <cstddef>

template <std::size_t N>
consteval auto RowsWith(const CallSiteRow (&more)[N])
{
	std::array<CallSiteRow, std::size(kCallSites) + N> rows {};
	std::ranges::copy(kCallSites, rows.begin());
	std::ranges::copy(more, rows.begin() + std::size(kCallSites));
	if (HasShadowedRow(rows)) {
		throw "a row is never chosen: the rows before it serve its game version on every platform it serves";
	}
	return rows;
}
