#include "tests/native/addrlib_files.h"
#include "tools/shared/address_library_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

namespace
{
	using REL::database::find_id;
	using REL::database::id_offset_entry;

	// Whether decoding saw the ids in order, which decides if the table is sorted; sorted it is, either way.
	bool decodes_in_order(const std::vector<std::uint64_t>& ids)
	{
		std::vector<addrlib_writer::Entry> entries;
		for (const auto id : ids) {
			entries.push_back({ id, id * 2 });
		}
		const auto decoded = addrlib_files::decode_bytes(addrlib_writer::file_bytes({}, entries));
		EXPECT_TRUE(decoded.result.ok());
		EXPECT_TRUE(std::ranges::is_sorted(decoded.entries, {}, &id_offset_entry::id));
		return decoded.in_order;
	}

	TEST(AddressLibraryTable, DecodingTellsWhetherTheIdsCameInOrder)
	{
		EXPECT_TRUE(decodes_in_order({ 5 }));
		EXPECT_TRUE(decodes_in_order({ 0, 5, 5, 6, 1ull << 63, ~0ull }));
		EXPECT_FALSE(decodes_in_order({ 1, 3, 2, 4 }));
		EXPECT_FALSE(decodes_in_order({ 1, 2, 3, 0 }));
		EXPECT_FALSE(decodes_in_order({ 1ull << 63, 7 }));  // unsigned: 2^63 is above 7
	}

	TEST(AddressLibraryTable, FindsOnlyIdsThatAreInTheTable)
	{
		const std::vector<id_offset_entry> table { { 10, 100 }, { 20, 200 }, { 30, 300 }, { 1ull << 63, 400 } };
		for (const auto& entry : table) {
			const auto found = find_id(table, entry.id);
			ASSERT_NE(found, nullptr) << entry.id;
			EXPECT_EQ(found->offset, entry.offset);
		}
		for (const std::uint64_t absent : { 0ull, 9ull, 15ull, 31ull, (1ull << 63) - 1, (1ull << 63) + 1, ~0ull }) {
			EXPECT_EQ(find_id(table, absent), nullptr) << absent;
		}
		EXPECT_EQ(find_id({}, 10), nullptr);
	}

	// One step of an id or offset, of a kind that calls for one of the codes.
	std::uint64_t step(std::uint64_t value, unsigned kind, std::mt19937_64& random)
	{
		switch (kind) {
		case 0: return value + 1;
		case 1: return value + random() % 0x100;
		case 2: return value - 1 - random() % 0xFF;
		case 3: return value + 0x100 + random() % 0xFF00;
		case 4: return value - 0x100 - random() % 0xFF00;
		case 5: return random() % 0x10000;
		case 6: return random() % 0x100000000;
		case 7: return random();
		default: return (value & ~7ull) + 8 * (32 + random() % 200);  // shorter scaled by 8
		}
	}

	// Ids and offsets that make the writer use every id code, every offset code and the scale flag.
	std::vector<addrlib_writer::Entry> mixed_entries(std::size_t count)
	{
		std::mt19937_64 random { 20240917 };
		std::vector<addrlib_writer::Entry> entries;
		addrlib_writer::Entry entry { 0, 0 };
		for (std::size_t i = 0; i < count; ++i) {
			entry.id = step(entry.id, random() % 8, random);
			entry.offset = step(entry.offset, random() % 9, random);
			entries.push_back(entry);
		}
		return entries;
	}

	TEST(AddressLibraryTable, WrittenEntriesInAnyOrderDecodeAndSortBack)
	{
		auto entries = mixed_entries(60000);  // a few 64 KiB blocks of records
		std::ranges::shuffle(entries, std::mt19937_64 { 7 });
		const auto bytes = addrlib_writer::file_bytes({}, entries);
		const auto decoded = addrlib_files::decode(addrlib_files::write(bytes));
		ASSERT_TRUE(decoded.result.ok());
		EXPECT_FALSE(decoded.in_order);
		ASSERT_TRUE(std::ranges::is_sorted(decoded.entries, {}, &id_offset_entry::id));

		// Ids can repeat, and the sort need not keep their order: compare by id and offset.
		const auto by_id_and_offset = [](auto a, auto b) {
			return std::tie(a.id, a.offset) < std::tie(b.id, b.offset);
		};
		auto expected = entries;
		std::ranges::sort(expected, by_id_and_offset);
		auto table = decoded.entries;
		std::ranges::sort(table, by_id_and_offset);
		ASSERT_EQ(table.size(), expected.size());
		for (std::size_t i = 0; i < expected.size(); ++i) {
			ASSERT_EQ(table[i].id, expected[i].id) << i;
			ASSERT_EQ(table[i].offset, expected[i].offset) << i;
		}
		// Bytes in memory cross the same block edges as the file.
		const auto from_memory = addrlib_files::decode_bytes(bytes);
		ASSERT_TRUE(from_memory.result.ok());
		EXPECT_TRUE(std::ranges::equal(from_memory.entries, decoded.entries,
		    [](const id_offset_entry& a, const id_offset_entry& b) { return a.id == b.id && a.offset == b.offset; }));

		for (const auto& entry : entries) {
			const auto found = find_id(decoded.entries, entry.id);
			ASSERT_NE(found, nullptr) << entry.id;
			EXPECT_EQ(found->id, entry.id);
		}
	}

	TEST(AddressLibraryWriter, UsesEveryCodeAndTheScaleFlag)
	{
		const auto entries = mixed_entries(2000);
		std::set<unsigned> id_codes, offset_codes;
		bool scaled = false;
		addrlib_writer::Entry previous { 0, 0 };
		for (const auto& entry : entries) {
			const auto type = static_cast<std::uint8_t>(addrlib_writer::encode_record(previous, entry, 8)[0]);
			id_codes.insert(type & 0x0F);
			offset_codes.insert(type >> 4 & 7);
			scaled |= (type & 0x80) != 0;
			previous = entry;
		}
		EXPECT_EQ(id_codes, (std::set<unsigned> { 0, 1, 2, 3, 4, 5, 6, 7 }));
		EXPECT_EQ(offset_codes, (std::set<unsigned> { 0, 1, 2, 3, 4, 5, 6, 7 }));
		EXPECT_TRUE(scaled);
	}
}
