// Fuzz target for reading a library file: any bytes either end in one of its
// errors or give a sorted table that finds each of its ids and survives
// writing back out unchanged.
#include "REL/address_library.h"
#include "tools/shared/address_library_writer.h"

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
		Result<void> result;
		database::OwnedTable read;
	};

	Decoded decode(std::string_view bytes)
	{
		database::MemorySource source { bytes };
		database::istream_t in { source };
		Decoded decoded;
		decoded.result = database::read_library(in, decoded.read, { "library.bin", {}, database::Platform::steam });
		const auto& header = decoded.read.header;
		if (decoded.read.header_read) {
			require(std::memchr(header.name, 0, sizeof header.name) != nullptr);
		}
		// A count the bytes cannot hold has been refused before any memory is set aside for it.
		require(decoded.read.table.empty() || (header.address_count > 0 && header.address_count <= bytes.size()));
		return decoded;
	}

	void check_table(const database::OwnedTable& read)
	{
		const auto& table = read.table;
		require(std::ranges::is_sorted(table, {}, &id_offset_entry::id));
		for (const auto& entry : table) {
			const auto found = database::find_id(table, entry.id);
			require(found != nullptr && found->id == entry.id);
		}

		// Written back out, the sorted table reads as it is, in order.
		std::vector<addrlib_writer::Entry> entries;
		for (const auto& entry : table) {
			entries.push_back({ entry.id, entry.offset });
		}
		addrlib_writer::Header header;
		header.pointer_size = read.header.pointer_size;
		const auto again = decode(addrlib_writer::file_bytes(header, entries));
		require(again.result.ok() && again.read.in_order && again.read.table.size() == table.size());
		for (std::size_t i = 0; i < table.size(); ++i) {
			require(again.read.table[i].id == table[i].id && again.read.table[i].offset == table[i].offset);
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	// Bytes that stop the reader end in its error, which the loader reports.
	if (const auto decoded = decode({ reinterpret_cast<const char*>(data), size }); decoded.result.ok()) {
		check_table(decoded.read);
	}
	return 0;
}
