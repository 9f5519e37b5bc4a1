#include "tests/native/addrlib_files.h"
#include "tests/support/addrlib_writer.h"
#include "tests/support/library_reports.h"

#include <gtest/gtest.h>

#include <source_location>
#include <tuple>

namespace
{
	namespace database = REL::database;
	using code = database::status::code;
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
			ASSERT_EQ(failed.what(), code::unsupported_format);
			const auto report = database::failure_report(failed, "library.bin", {}, database::Platform::steam);
			EXPECT_EQ(report.message, unsupported(printed));
			EXPECT_STREQ(report.site.file_name(), "REL/address_library.cpp");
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
		EXPECT_EQ(addrlib_files::decode(addrlib_files::write(file)).result.what(), code::negative_name_length);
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
		const std::tuple<std::uint32_t, std::size_t, code> cases[] = {
			{ 0x80000000u, 80, code::too_many_records },
			{ 0x80000001u, 80, code::too_many_records },
			{ 0xFFFFFFFFu, 80, code::too_many_records },
			{ 0, header_size, code::no_records },
			{ 0, header_size + 5, code::no_records },
			{ 4, header_size + 3, code::too_many_records },
		};
		for (const auto& [count, file_size, expected] : cases) {
			SCOPED_TRACE(count);
			const auto decoded = addrlib_files::decode(addrlib_files::write(claiming(count, file_size)));
			EXPECT_EQ(decoded.header.address_count, count);
			EXPECT_EQ(decoded.result.what(), expected);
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
			    addrlib_files::decode(addrlib_files::write(file.substr(0, size))).result.what(), code::ended_early);
		}
	}

	TEST(AddressLibrarySource, MissingFileIsReportedAtTheOpeningCheck)
	{
		database::file_source file;
		const auto failed = file.open(addrlib_files::write("") / "absent.bin");
		ASSERT_EQ(failed.what(), code::cannot_open);
		const auto report = database::failure_report(failed, "absent.bin", {}, database::Platform::steam);
		EXPECT_EQ(report.message, "failed to open address library file");
		EXPECT_STREQ(report.site.file_name(), "REL/address_library.cpp");
	}

	TEST(AddressLibraryReports, AFileThatIsNotTheGamesLibraryIsReportedAtTheLoaderWithPathVersionAndPlatform)
	{
		const auto loader = std::source_location::current();
		for (const auto what : { code::ended_early, code::negative_name_length, code::no_records,
		         code::too_many_records, code::scaled_without_pointer_size }) {
			SCOPED_TRACE(static_cast<int>(what));
			for (const auto& [platform, name] : { std::pair { database::Platform::steam, "Steam" },
			         { database::Platform::microsoft_store, "Microsoft Store" } }) {
				const auto report = database::failure_report(
				    database::status::failed(what), "D:\\Game\\lib.bin", { 1, 10, 31, 0 }, platform, loader);
				EXPECT_EQ(report.message, library_reports::failed_to_locate("D:\\Game\\lib.bin", name));
				EXPECT_EQ(report.site.line(), loader.line());
			}
		}
	}
}
