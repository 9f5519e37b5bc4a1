#pragma once
// Address library files for native tests: written to a folder of the test's
// own, then read back through the plugin's stream, header reader and decoder.
#include "REL/database.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace addrlib_files
{
	// Writes the bytes to a file named after the running test and returns its path.
	std::filesystem::path write(std::string_view bytes);

	struct Decoded
	{
		REL::database::header_t header;
		std::vector<REL::database::id_offset_entry> entries;
	};

	// Header and records, as loading reads them; the stream must then be at the file's end.
	Decoded decode(const std::filesystem::path& path);
}
