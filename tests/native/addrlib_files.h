#pragma once
// Address library files for native tests: written to a folder of the test's
// own, then read back as the plugin reads them.
#include "REL/address_library.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace addrlib_files
{
	// Writes the bytes to a file named after the running test and returns its path.
	std::filesystem::path write(std::string_view bytes);

	struct Decoded
	{
		REL::database::status result;  // the first error, where reading stopped
		REL::database::header_t header;
		std::vector<REL::database::id_offset_entry> entries;  // sorted by id
		bool in_order = false;                                // the ids came ascending
	};

	// Header and records, as loading reads them, from the file or from memory; a
	// reading that succeeds must leave no byte unread.
	Decoded decode(const std::filesystem::path& path);
	Decoded decode_bytes(std::string_view bytes);
}
