/*
 * Answers where an id lies, what lies at an address and what a function's code is, from tables
 * read once in the constructor. Ids are searched in the caller's table, addresses in a copy sorted
 * by offset. The image and the caller's table must outlive the object.
 */
#include "tools/port/game_code.h"

#include "tools/port/references.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace port
{
	using REL::database::id_offset_entry;

	GameCode::GameCode(const REL::PeImage& image, std::span<const id_offset_entry> table) :
	    image_(image),
	    table_(table),
	    by_offset_(table.begin(), table.end()),
	    functions_(FunctionTable::read(image)),
	    imports_(import_slots(image))
	{
		// Being stable, the sort leaves ids that share an offset in the table's order.
		std::ranges::stable_sort(by_offset_, {}, &id_offset_entry::offset);
	}

	std::optional<std::uint64_t> GameCode::offset_of(std::uint64_t id) const
	{
		const auto* found = REL::database::find_id(table_, id);
		if (!found) {
			return std::nullopt;
		}
		return found->offset;
	}

	std::vector<std::uint64_t> GameCode::ids_at(std::uint64_t rva) const
	{
		const auto [first, last] = std::ranges::equal_range(by_offset_, rva, {}, &id_offset_entry::offset);
		std::vector<std::uint64_t> ids;
		for (auto entry = first; entry != last; ++entry) {
			ids.push_back(entry->id);
		}
		return ids;
	}

	const Result<FunctionCode>& GameCode::code_of(std::uint64_t start) const
	{
		if (const auto known = code_.find(start); known != code_.end()) {
			return known->second;
		}
		// An Error is kept too, so a failed decode is not repeated. References handed out stay
		// valid, as a map does not move its entries.
		return code_.emplace(start, decode(start)).first->second;
	}

	std::optional<std::string> GameCode::named(std::uint64_t rva) const
	{
		if (const auto ids = ids_at(rva); !ids.empty()) {
			return fmt::format("id {}", fmt::join(ids, " or "));
		}
		if (const auto slot = imports_.find(rva); slot != imports_.end()) {
			return "import " + slot->second;
		}
		if (const auto text = text_at(image_, rva)) {
			return fmt::format("text \"{}\"", *text);
		}
		return std::nullopt;
	}

	Result<FunctionCode> GameCode::decode(std::uint64_t start) const
	{
		// A function table that did not read counts only here, so ids and names still work without
		// it.
		if (!functions_) {
			return Error { functions_.error() };
		}
		const auto parts = functions_->extent(start);
		if (!parts) {
			return Error { parts.error() };
		}
		return decode_function(image_, *parts);
	}
}
