#pragma once
// The address library file the plugin would load for a game, read as it reads it.
#include "REL/address_library.h"
#include "REL/version.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace inspect
{
	struct LibraryFile
	{
		std::filesystem::path path;
		REL::database::Platform platform;  // the build it is named for, which the plugin reports
	};

	// The names the plugin looks for in Data/SFSE/Plugins next to the game, the
	// Steam one first, and the first of them that exists.
	struct LibrarySearch
	{
		std::vector<LibraryFile> tried;
		std::optional<LibraryFile> found;
	};
	LibrarySearch find_library(const std::filesystem::path& game, const REL::Version& version);

	// A library given by path: Microsoft Store when named as for it, otherwise Steam.
	LibraryFile named_library(const std::filesystem::path& path);

	struct LibraryReading
	{
		REL::database::header_t header;
		bool header_read = false;
		std::optional<std::string> report;                  // what the plugin says when the file does not read
		bool in_order = false;                              // the records' ids ascend, so the plugin need not sort
		double decode_ms = 0;                               // header, records and sort
		std::vector<REL::database::id_offset_entry> table;  // sorted by id
	};

	// Throws BadInput when the file is not there to read.
	LibraryReading read_library(const LibraryFile& file, const REL::Version& game);

	// The path as the plugin's report names it: absolute, in UTF-8.
	std::string report_path(const std::filesystem::path& path);
}
