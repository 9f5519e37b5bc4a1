#include "tests/native/addrlib_files.h"

#include "REL/IDDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace addrlib_files
{
	std::filesystem::path write(std::string_view bytes)
	{
		const auto info = testing::UnitTest::GetInstance()->current_test_info();
		auto name = std::string { info->test_suite_name() } + "." + info->name() + ".bin";
		std::ranges::replace(name, '/', '_');
		const auto path = std::filesystem::temp_directory_path() / "vantrel-native-tests" / name;
		std::filesystem::create_directories(path.parent_path());
		std::ofstream file { path, std::ios::binary | std::ios::trunc };
		file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
		return path;
	}

	Decoded decode(const std::filesystem::path& path)
	{
		REL::database::istream_t in { path, std::ios::in | std::ios::binary };
		Decoded decoded;
		decoded.header.read(in);
		REL::database::check_record_count(decoded.header, in);
		decoded.entries.resize(decoded.header.address_count);
		REL::IDDatabase::unpack_file(in, decoded.header, decoded.entries);
		EXPECT_THROW(in.read<std::uint8_t>(), std::ios_base::failure) << "bytes left after the last record";
		return decoded;
	}
}
