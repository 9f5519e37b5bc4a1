/*
 * Puts entries in the ascending id order that find_id's binary search relies on.
 */
#include "REL/id_table.h"

namespace REL::database
{
	void sort_by_id(std::span<id_offset_entry> table)
	{
		if (!std::ranges::is_sorted(table, {}, &id_offset_entry::id)) {
			std::ranges::sort(table, {}, &id_offset_entry::id);
		}
	}
}
