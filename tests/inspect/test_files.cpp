#include "tests/inspect/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace test_files
{
	std::filesystem::path folder()
	{
		const auto info = testing::UnitTest::GetInstance()->current_test_info();
		auto name = std::string { info->test_suite_name() } + "." + info->name();
		std::ranges::replace(name, '/', '_');
		const auto path = std::filesystem::path { VANTREL_SCRATCH_DIR } / name;
		std::filesystem::remove_all(path);
		std::filesystem::create_directories(path);
		return path;
	}

	void write(const std::filesystem::path& path, const std::string& bytes)
	{
		std::filesystem::create_directories(path.parent_path());
		std::ofstream file { path, std::ios::binary | std::ios::trunc };
		file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
	}
}
