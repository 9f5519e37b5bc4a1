#pragma once
// The running test's scratch files: its name, a folder of its own, and whole
// files read and written.
#include <filesystem>
#include <string>
#include <string_view>

namespace test_files
{
	// "Suite.Name" of the running test; the slashes of parameterised names become '_'.
	std::string test_name();

	// A folder of the running test's own below the root, emptied.
	std::filesystem::path folder(const std::filesystem::path& root);

	// The file's bytes; empty when it cannot be read.
	std::string read_file(const std::filesystem::path& path);

	// Writes the bytes, making the folders above the file first.
	void write_file(const std::filesystem::path& path, std::string_view bytes);
}
