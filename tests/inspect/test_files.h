#pragma once
#include <filesystem>
#include <string>

namespace test_files
{
	// A folder of the running test's own, emptied.
	std::filesystem::path folder();

	void write(const std::filesystem::path& path, const std::string& bytes);
}
