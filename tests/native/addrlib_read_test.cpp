#include "REL/address_library.h"
#include "tests/native/addrlib_files.h"
#include "tools/shared/address_library_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
	namespace database = REL::database;
	using namespace std::string_literals;

	// Writes down what a reading tells and asks it; lends a table, or answers that
	// the table is there already, as the plugin does when another plugin shared it.
	struct RecordingDestination final : database::TableDestination
	{
		bool table_there = false;
		std::vector<std::string> calls;
		std::vector<database::id_offset_entry> table;

		Result<void> on_header(const database::header_t& header) override
		{
			calls.push_back("header of " + std::to_string(header.address_count));
			return {};
		}
		Result<std::span<database::id_offset_entry>> table_for(const database::header_t& header) override
		{
			calls.push_back("table for " + std::to_string(header.address_count));
			if (table_there) {
				return std::span<database::id_offset_entry> {};
			}
			table.resize(header.address_count);
			return std::span { table };
		}
		void on_decoded(bool in_order) override { calls.push_back(in_order ? "in order" : "sorted"); }
	};

	std::string file_of(std::vector<addrlib_writer::Entry> entries)
	{
		return addrlib_writer::file_bytes({}, entries);
	}

	struct ReadCase
	{
		const char* what;
		std::string bytes;
		bool table_there;
		std::string report;  // "" once read
		std::vector<std::string> calls;
	};

	TEST(AddressLibraryRead, TellsTheHeaderAsksForTheTableOnceTheCountIsCheckedAndTellsTheOrder)
	{
		const auto three = file_of({ { 5, 50 }, { 3, 30 }, { 9, 90 } });
		const auto records = addrlib_writer::record_bytes(0x00, 100, 800);
		const auto not_the_library = addrlib_files::not_the_library();
		const ReadCase cases[] = {
			{ "ids out of order", three, false, "", { "header of 3", "table for 3", "sorted" } },
			{ "ids in order", file_of({ { 3, 30 }, { 5, 50 } }), false, "",
			    { "header of 2", "table for 2", "in order" } },
			{ "table there already: records left unread", three, true, "", { "header of 3", "table for 3" } },
			{ "no records", addrlib_writer::header_bytes({}, 0), false, not_the_library, { "header of 0" } },
			{ "more records than bytes", addrlib_writer::header_bytes({}, 4) + "\x11\x11"s, false, not_the_library,
			    { "header of 4" } },
			{ "unhandled type", addrlib_writer::header_bytes({}, 2) + records + "\x08" + std::string(16, '\0'), false,
			    "unhandled type", { "header of 2", "table for 2" } },
			{ "header cut", addrlib_writer::header_bytes({}, 1).substr(0, 10), false, not_the_library, {} },
		};
		for (const auto& c : cases) {
			SCOPED_TRACE(c.what);
			database::MemorySource source { c.bytes };
			database::istream_t in { source };
			RecordingDestination destination;
			destination.table_there = c.table_there;
			EXPECT_EQ(
			    addrlib_files::report_of(database::read_library(in, destination, addrlib_files::kFile)), c.report);
			EXPECT_EQ(destination.calls, c.calls);
		}
	}

	TEST(AddressLibraryRead, SortsTheLentTableById)
	{
		const auto bytes = file_of({ { 5, 50 }, { 3, 30 }, { 9, 90 } });
		database::MemorySource source { bytes };
		database::istream_t in { source };
		RecordingDestination destination;
		ASSERT_TRUE(database::read_library(in, destination, addrlib_files::kFile));
		std::vector<std::pair<std::uint64_t, std::uint64_t>> entries;
		for (const auto& entry : destination.table) {
			entries.emplace_back(entry.id, entry.offset);
		}
		EXPECT_EQ(entries, (std::vector<std::pair<std::uint64_t, std::uint64_t>> { { 3, 30 }, { 5, 50 }, { 9, 90 } }));
	}
}
