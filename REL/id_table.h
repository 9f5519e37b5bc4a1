#pragma once
// Lookups in the decoded table, sorted by id: no lock, no allocation.
#include "REL/database.h"

#include <algorithm>
#include <span>

namespace REL::database
{
	// The entry with exactly this id, or null.
	[[nodiscard]] inline const id_offset_entry* find_id(
	    std::span<const id_offset_entry> table, std::uint64_t id) noexcept
	{
		const auto found = std::ranges::lower_bound(table, id, {}, &id_offset_entry::id);
		return found != table.end() && found->id == id ? &*found : nullptr;
	}
}
