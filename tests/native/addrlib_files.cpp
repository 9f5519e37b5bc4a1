#include "tests/native/addrlib_files.h"

#include "tests/support/library_reports.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <utility>

namespace addrlib_files
{
	namespace
	{
		namespace database = REL::database;

		Decoded decode_from(database::ByteSource& source)
		{
			database::istream_t in { source };
			database::OwnedTable read;
			Decoded decoded;
			decoded.result = database::read_library(in, read, kFile);
			decoded.header = read.header;
			decoded.entries = std::move(read.table);
			decoded.in_order = read.in_order;
			if (decoded.result.ok()) {
				EXPECT_EQ(in.remaining(), 0u) << "bytes left after the last record";
			}
			return decoded;
		}
	}

	std::filesystem::path write(std::string_view bytes)
	{
		const auto path = std::filesystem::path { VANTREL_SCRATCH_DIR } / (test_files::test_name() + ".bin");
		test_files::write_file(path, bytes);
		return path;
	}

	Decoded decode(const std::filesystem::path& path)
	{
		database::FileSource file;
		if (auto opened = file.open(path); !opened) {
			return { std::move(opened), {}, {}, false };
		}
		return decode_from(file);
	}

	Decoded decode_bytes(std::string_view bytes)
	{
		database::MemorySource memory { bytes };
		return decode_from(memory);
	}

	std::string not_the_library()
	{
		return library_reports::failed_to_locate(kFile.path, "0.0.0.0", "Steam");
	}

	std::string report_of(const Result<void>& result)
	{
		return result ? "" : result.error().message;
	}
}
