#include "tests/native/addrlib_files.h"
#include "tests/support/library_reports.h"
#include "tools/shared/address_library_writer.h"

#include <gtest/gtest.h>

#include <source_location>
#include <tuple>

namespace
{
	namespace database = REL::database;
	using addrlib_writer::append;
	using addrlib_writer::Header;
	using addrlib_writer::header_bytes;
	using addrlib_writer::record_bytes;

	std::string unsupported(const char* format)
	{
		return std::string { "Unsupported address library format: " } + format +
		       "\nCompiled IDDatabase version: 2\nThis means this script extender plugin is incompatible with the "
		       "address library available for this version of the game, and thus does not support it.";
	}

	TEST(AddressLibraryHeader, FormatOtherThanTwoIsReportedUnsigned)
	{
		const std::pair<std::int32_t, const char*> cases[] = { { 1, "1" }, { 3, "3" }, { -1, "4294967295" } };
		for (const auto& [format, printed] : cases) {
			SCOPED_TRACE(format);
			Header header;
			header.format = format;
			const auto failed = addrlib_files::decode(addrlib_files::write(header_bytes(header, 0))).result;
			ASSERT_FALSE(failed);
			EXPECT_EQ(failed.error().message, unsupported(printed));
			EXPECT_STREQ(failed.error().site.file_name(), "REL/address_library.cpp");
		}
	}

	TEST(AddressLibraryHeader, VersionKeepsEachFieldsLow16Bits)
	{
		Header header;
		header.version = { 0x10001, 10, 0x7FFF001F, -1 };
		const auto decoded = addrlib_files::decode(addrlib_files::write(header_bytes(header, 1) + record_bytes(0x11)));
		EXPECT_EQ(decoded.header.version, (REL::Version { 1, 10, 31, 0xFFFF }));
	}

	TEST(AddressLibraryHeader, NameKeepsAtMost19BytesAndTheFieldsAfterItStayInPlace)
	{
		for (const std::size_t length : { 0u, 1u, 19u, 20u, 21u, 300u }) {
			SCOPED_TRACE(length);
			Header header;
			header.name = std::string(length, 'n');
			if (length > 0) {
				header.name.back() = 'z';
			}
			header.pointer_size = 8;
			const auto file = header_bytes(header, 1) + record_bytes(0x00, 42, 4200);
			const auto decoded = addrlib_files::decode(addrlib_files::write(file));
			EXPECT_EQ(std::string { decoded.header.name }, header.name.substr(0, 19));
			EXPECT_EQ(decoded.header.pointer_size, 8);
			EXPECT_EQ(decoded.header.address_count, 1u);
			ASSERT_EQ(decoded.entries.size(), 1u);
			EXPECT_EQ(decoded.entries[0].id, 42u);
			EXPECT_EQ(decoded.entries[0].offset, 4200u);
		}
	}

	TEST(AddressLibraryHeader, NegativeNameLengthIsMalformedLikeAPrematureEnd)
	{
		std::string file;
		for (const std::int32_t field : { 2, 1, 10, 31, 0, -1, 8, 0 }) {
			append(file, field);
		}
		EXPECT_EQ(addrlib_files::report_of(addrlib_files::decode(addrlib_files::write(file)).result),
		    addrlib_files::not_the_library());
	}

	// The header of a file of the given size counting that many records: the rest is one-byte records.
	std::string claiming(std::uint32_t count, std::size_t file_size)
	{
		auto file = header_bytes(Header {}, count);
		file.resize(file_size, '\x11');
		return file;
	}

	TEST(AddressLibraryHeader, CountOfZeroOrOneTheRestOfTheFileCannotHoldIsMalformedLikeAPrematureEnd)
	{
		const auto header_size = header_bytes(Header {}, 0).size();
		const std::tuple<std::uint32_t, std::size_t> cases[] = {
			{ 0x80000000u, 80 },
			{ 0x80000001u, 80 },
			{ 0xFFFFFFFFu, 80 },
			{ 0, header_size },
			{ 0, header_size + 5 },
			{ 4, header_size + 3 },
		};
		for (const auto& [count, file_size] : cases) {
			SCOPED_TRACE(count);
			const auto decoded = addrlib_files::decode(addrlib_files::write(claiming(count, file_size)));
			EXPECT_EQ(decoded.header.address_count, count);
			EXPECT_EQ(addrlib_files::report_of(decoded.result), addrlib_files::not_the_library());
			EXPECT_TRUE(decoded.entries.empty()) << "memory set aside";
		}
	}

	TEST(AddressLibraryHeader, CountOfOneBytePerRemainingByteIsRead)
	{
		const auto header_size = header_bytes(Header {}, 0).size();
		for (const std::uint32_t count : { 1u, 3u, 70000u }) {
			SCOPED_TRACE(count);
			const auto decoded = addrlib_files::decode(addrlib_files::write(claiming(count, header_size + count)));
			EXPECT_EQ(decoded.header.address_count, count);
			EXPECT_EQ(decoded.entries.back().id, count);
		}
	}

	TEST(AddressLibraryHeader, FileEndingAnywhereInTheHeaderEndsEarly)
	{
		Header header;
		header.name = "header cut";
		const auto file = header_bytes(header, 0);
		for (std::size_t size = 0; size < file.size(); ++size) {
			SCOPED_TRACE(size);
			EXPECT_EQ(
			    addrlib_files::report_of(addrlib_files::decode(addrlib_files::write(file.substr(0, size))).result),
			    addrlib_files::not_the_library());
		}
	}

	TEST(AddressLibrarySource, MissingFileIsReportedAtTheOpeningCheck)
	{
		database::FileSource file;
		const auto failed = file.open(addrlib_files::write("") / "absent.bin");
		ASSERT_FALSE(failed);
		EXPECT_EQ(failed.error().message, "failed to open address library file");
		EXPECT_STREQ(failed.error().site.file_name(), "REL/address_library.cpp");
	}

	TEST(AddressLibraryReports, AFileThatIsNotTheGamesLibraryIsReportedAtTheLoaderWithPathVersionAndPlatform)
	{
		Header no_pointer_size;
		no_pointer_size.pointer_size = 0;
		std::string negative_name_length;
		for (const std::int32_t field : { 2, 1, 10, 31, 0, -1, 8, 0 }) {
			append(negative_name_length, field);
		}
		const std::pair<const char*, std::string> files[] = {
			{ "header cut", header_bytes({}, 1).substr(0, 10) },
			{ "records cut", header_bytes({}, 2) + record_bytes(0x00, 1, 2) },
			{ "negative name length", negative_name_length },
			{ "no records", header_bytes({}, 0) },
			{ "more records than bytes", header_bytes({}, 9) + record_bytes(0x11) },
			{ "scaled without pointer size", header_bytes(no_pointer_size, 2) + record_bytes(0x00, 1, 2) + "\x91" },
		};
		const auto loader = std::source_location::current();
		for (const auto& [what, bytes] : files) {
			SCOPED_TRACE(what);
			for (const auto& [platform, name] : { std::pair { database::Platform::steam, "Steam" },
			         { database::Platform::microsoft_store, "Microsoft Store" } }) {
				database::MemorySource source { bytes };
				database::istream_t in { source };
				database::OwnedTable read;
				const auto failed =
				    database::read_library(in, read, { "D:\\Game\\lib.bin", { 1, 10, 31, 0 }, platform }, loader);
				ASSERT_FALSE(failed);
				EXPECT_EQ(failed.error().message, library_reports::failed_to_locate("D:\\Game\\lib.bin", name));
				EXPECT_EQ(failed.error().site.line(), loader.line());
			}
		}
	}
}
