#include "tests/native/addrlib_files.h"
#include "tools/shared/address_library_writer.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
	using namespace std::string_literals;
	using addrlib_writer::header_bytes;
	using addrlib_writer::record_bytes;
	using REL::database::id_offset_entry;

	constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();

	// The records' bytes after a header that counts them.
	std::string file_with(std::int32_t pointer_size, std::uint32_t count, const std::string& records)
	{
		addrlib_writer::Header header;
		header.pointer_size = pointer_size;
		return header_bytes(header, count) + records;
	}

	struct RecordCase
	{
		const char* what;
		std::int32_t pointer_size;
		std::string records;  // after a first record that sets id 100 and offset 800
		id_offset_entry expected;
	};

	const std::string at_100_800 = record_bytes(0x00, 100, 800);

	const RecordCase kRecordCases[] = {
		{ "0x11: both previous + 1, one byte", 8, "\x11"s, { 101, 801 } },
		{ "0x91: offset scaled by pointer size 8", 8, "\x91"s, { 101, (800 / 8 + 1) * 8 } },
		{ "0x43: id - u8, offset + u16", 8, "\x43\x05\x10\x00"s, { 95, 816 } },
		{ "0x54: id + u16, offset - u16", 8, "\x54\x34\x12\x20\x03"s, { 100 + 0x1234, 0 } },
		{ "0x76: id u16, offset u32", 8, "\x76\xEF\xBE\xEF\xBE\xAD\xDE"s, { 0xBEEF, 0xDEADBEEF } },
		{ "0x07: id u32, offset u64", 8, "\x07\x78\x56\x34\x12\x10\x32\x54\x76\x98\xBA\xDC\xFE"s,
		    { 0x12345678, 0xFEDCBA9876543210 } },
		{ "0x25: id - u16 wraps, offset + u8", 8, "\x25\x65\x00\xFF"s, { kMax, 800 + 0xFF } },
		{ "0x32: id + u8 of 0, offset - u8", 8, "\x32\x00\x20"s, { 100, 768 } },
		{ "0xB3: id - u8, scaled offset - u8", 16, "\xB3\x01\x02"s, { 99, (800 / 16 - 2) * 16 } },
		{ "0xA2: scaling divides the previous offset first", 3, "\xA2\x01\x01"s, { 101, (800 / 3 + 1) * 3 } },
		{ "0x00: full id and offset, 17 bytes", 8, record_bytes(0x00, 0x0123456789ABCDEF, 0xFEDCBA9876543210),
		    { 0x0123456789ABCDEF, 0xFEDCBA9876543210 } },
	};

	TEST(AddressLibraryDecoder, DecodesEachRecordRelativeToThePreviousOne)
	{
		for (const auto& c : kRecordCases) {
			SCOPED_TRACE(c.what);
			const auto decoded =
			    addrlib_files::decode(addrlib_files::write(file_with(c.pointer_size, 2, at_100_800 + c.records)));
			ASSERT_EQ(decoded.entries.size(), 2u);
			// The table is sorted by id: a second record with a lower id comes first.
			const bool ascending = c.expected.id >= 100;
			EXPECT_EQ(decoded.in_order, ascending);
			const auto& first = decoded.entries[ascending ? 0 : 1];
			const auto& second = decoded.entries[ascending ? 1 : 0];
			EXPECT_EQ(first.id, 100u);
			EXPECT_EQ(first.offset, 800u);
			EXPECT_EQ(second.id, c.expected.id);
			EXPECT_EQ(second.offset, c.expected.offset);
		}
	}

	TEST(AddressLibraryDecoder, FirstRecordIsRelativeToZeroAndWrapsBelowIt)
	{
		// Id code 3 takes 1 from 0; offset code 1 adds 1 to 0.
		const auto decoded = addrlib_files::decode(addrlib_files::write(file_with(8, 1, "\x13\x01"s)));
		ASSERT_EQ(decoded.entries.size(), 1u);
		EXPECT_EQ(decoded.entries[0].id, kMax);
		EXPECT_EQ(decoded.entries[0].offset, 1u);
	}

	TEST(AddressLibraryDecoder, IdCodesAboveSevenAreReportedAsUnhandled)
	{
		for (unsigned id_code = 8; id_code <= 15; ++id_code) {
			const auto type = static_cast<char>(id_code | (id_code & 7) << 4);
			const auto path = addrlib_files::write(file_with(8, 2, at_100_800 + type + std::string(16, '\0')));
			const auto failed = addrlib_files::decode(path).result;
			ASSERT_FALSE(failed) << "id code " << id_code;
			EXPECT_EQ(failed.error().message, "unhandled type");
			EXPECT_STREQ(failed.error().site.file_name(), "REL/address_library.cpp");
		}
	}

	TEST(AddressLibraryDecoder, ScaledRecordWithPointerSizeZeroIsMalformed)
	{
		EXPECT_EQ(addrlib_files::report_of(
		              addrlib_files::decode(addrlib_files::write(file_with(0, 2, at_100_800 + "\x91"s))).result),
		    addrlib_files::not_the_library());
		// Without the scale flag a pointer size of 0 is never used.
		const auto decoded = addrlib_files::decode(addrlib_files::write(file_with(0, 2, at_100_800 + "\x11"s)));
		EXPECT_EQ(decoded.entries[1].offset, 801u);
	}

	TEST(AddressLibraryDecoder, FileEndingAnywhereInTheRecordsStopsReading)
	{
		const auto records = at_100_800 + "\x43\x05\x10\x00"s + "\x11"s + record_bytes(0x07, 7, 9);
		const auto file = file_with(8, 4, records);
		const auto header_size = file.size() - records.size();
		for (auto size = header_size; size < file.size(); ++size) {
			SCOPED_TRACE(size);
			// Fewer bytes than records are refused before the records are read.
			const auto failed = addrlib_files::decode(addrlib_files::write(file.substr(0, size))).result;
			EXPECT_EQ(addrlib_files::report_of(failed), addrlib_files::not_the_library());
		}
		// A count larger than the records present is the same premature end.
		EXPECT_EQ(
		    addrlib_files::report_of(addrlib_files::decode(addrlib_files::write(file_with(8, 5, records))).result),
		    addrlib_files::not_the_library());
	}
}
