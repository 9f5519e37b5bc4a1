#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace test_files
{
	std::string test_name()
	{
		const auto info = testing::UnitTest::GetInstance()->current_test_info();
		auto name = std::string { info->test_suite_name() } + "." + info->name();
		std::ranges::replace(name, '/', '_');
		return name;
	}

	std::filesystem::path folder(const std::filesystem::path& root)
	{
		const auto path = root / test_name();
		std::filesystem::remove_all(path);
		std::filesystem::create_directories(path);
		return path;
	}

	std::string read_file(const std::filesystem::path& path)
	{
		std::ifstream file { path, std::ios::binary };
		std::ostringstream bytes;
		bytes << file.rdbuf();
		return bytes.str();
	}

	void write_file(const std::filesystem::path& path, std::string_view bytes)
	{
		std::filesystem::create_directories(path.parent_path());
		std::ofstream file { path, std::ios::binary | std::ios::trunc };
		file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
	}
}
