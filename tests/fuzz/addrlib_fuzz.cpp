// Fuzz target for the header reader and the record decoder: any bytes either
// end in one of their errors or give a table that sorts, finds each of its ids
// and survives writing back out unchanged.
#include "REL/address_library.h"
#include "tests/support/addrlib_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{
	namespace database = REL::database;
	using database::id_offset_entry;

	void require(bool condition)
	{
		if (!condition) {
			std::abort();
		}
	}

	struct Decoded
	{
		database::status result;
		database::header_t header;
		std::vector<id_offset_entry> table;
		bool in_order = false;
	};

	Decoded decode(std::string_view bytes)
	{
		database::memory_source source { bytes };
		database::istream_t in { source };
		Decoded decoded;
		decoded.result = database::header_t::read(in, decoded.header);
		if (!decoded.result.ok()) {
			return decoded;
		}
		require(std::memchr(decoded.header.name, 0, sizeof decoded.header.name) != nullptr);
		decoded.result = database::check_record_count(decoded.header, in);
		if (!decoded.result.ok()) {
			return decoded;
		}
		// A count the bytes cannot hold has been refused before any memory is set aside for it.
		require(decoded.header.address_count > 0 && decoded.header.address_count <= bytes.size());
		decoded.table.resize(decoded.header.address_count);
		decoded.result = database::unpack_file(in, decoded.header, decoded.table, decoded.in_order);
		return decoded;
	}

	void check_table(const Decoded& decoded)
	{
		require(decoded.in_order == std::ranges::is_sorted(decoded.table, {}, &id_offset_entry::id));

		std::vector<addrlib_writer::Entry> entries;
		for (const auto& entry : decoded.table) {
			entries.push_back({ entry.id, entry.offset });
		}
		addrlib_writer::Header header;
		header.pointer_size = decoded.header.pointer_size;
		const auto again = decode(addrlib_writer::file_bytes(header, entries));
		require(again.result.ok() && again.table.size() == decoded.table.size());
		for (std::size_t i = 0; i < entries.size(); ++i) {
			require(again.table[i].id == entries[i].id && again.table[i].offset == entries[i].offset);
		}

		auto sorted = decoded.table;
		database::sort_by_id(sorted);
		for (const auto& entry : decoded.table) {
			const auto found = database::find_id(sorted, entry.id);
			require(found != nullptr && found->id == entry.id);
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	// Bytes that stop the reader end in its error, which the loader reports.
	if (const auto decoded = decode({ reinterpret_cast<const char*>(data), size }); decoded.result.ok()) {
		check_table(decoded);
	}
	return 0;
}
