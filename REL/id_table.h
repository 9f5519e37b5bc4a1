#pragma once
// The decoded table: put in id order once, then searched without locks or allocation.
#include "REL/database.h"

#include <algorithm>
#include <span>

namespace REL::database
{
	// Sorts by id; a table already in order, as files normally are, is only checked.
	void sort_by_id(std::span<id_offset_entry> table);

	// The entry with exactly this id in a table sorted by id, or null.
	[[nodiscard]] inline const id_offset_entry* find_id(
	    std::span<const id_offset_entry> table, std::uint64_t id) noexcept
	{
		const auto found = std::ranges::lower_bound(table, id, {}, &id_offset_entry::id);
		return found != table.end() && found->id == id ? &*found : nullptr;
	}
}
