// Fuzz target for the header reader and the record decoder: any file either
// ends in one of their errors or gives a table that sorts, finds each of its
// ids and survives writing back out unchanged.
#include "REL/IDDatabase.h"
#include "REL/id_table.h"
#include "support/deferred_report.h"
#include "support/throwing_report.h"
#include "tests/support/addrlib_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace
{
	namespace fs = std::filesystem;
	using REL::database::id_offset_entry;

	void require(bool condition)
	{
		if (!condition) {
			std::abort();
		}
	}

	fs::path scratch_file(const char* name)
	{
		const fs::path folder = fs::exists("/dev/shm") ? fs::path { "/dev/shm" } : fs::temp_directory_path();
		return folder / (std::string { "vantrel-fuzz-" } + std::to_string(getpid()) + "-" + name);
	}

	void write(const fs::path& path, std::string_view bytes)
	{
		std::ofstream { path, std::ios::binary | std::ios::trunc }.write(
		    bytes.data(), static_cast<std::streamsize>(bytes.size()));
	}

	struct Decoded
	{
		REL::database::header_t header;
		std::vector<id_offset_entry> table;
		bool in_order = false;
	};

	Decoded decode(const fs::path& path, std::size_t file_size)
	{
		REL::database::istream_t in { path, std::ios::in | std::ios::binary };
		Decoded decoded;
		decoded.header.read(in);
		require(std::memchr(decoded.header.name, 0, sizeof decoded.header.name) != nullptr);
		REL::database::check_record_count(decoded.header, in);
		// A count the file cannot hold has been refused before any memory is set aside for it.
		require(decoded.header.address_count > 0 && decoded.header.address_count <= file_size);
		decoded.table.resize(decoded.header.address_count);
		decoded.in_order = REL::IDDatabase::unpack_file(in, decoded.header, decoded.table);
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
		const auto rewritten = addrlib_writer::file_bytes(header, entries);
		static const auto again_path = scratch_file("again.bin");
		write(again_path, rewritten);
		const auto again = decode(again_path, rewritten.size());
		require(again.table.size() == decoded.table.size());
		for (std::size_t i = 0; i < entries.size(); ++i) {
			require(again.table[i].id == entries[i].id && again.table[i].offset == entries[i].offset);
		}

		auto sorted = decoded.table;
		std::ranges::sort(sorted, {}, &id_offset_entry::id);
		for (const auto& entry : decoded.table) {
			const auto found = REL::database::find_id(sorted, entry.id);
			require(found != nullptr && found->id == entry.id);
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	static const auto path = scratch_file("input.bin");
	write(path, { reinterpret_cast<const char*>(data), size });
	try {
		check_table(decode(path, size));
	} catch (const FatalReport&) {
		// unsupported format
	} catch (const DeferredReport&) {
		// unhandled type
	} catch (const std::system_error&) {
		// premature end or malformed field, as loading reports it
	}
	return 0;
}
