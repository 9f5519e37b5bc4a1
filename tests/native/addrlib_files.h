#pragma once
// Address library files for native tests: written to a folder of the test's
// own, then read back as the plugin reads them.
#include "REL/address_library.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace addrlib_files
{
	// Writes the bytes to a file named after the running test and returns its path.
	std::filesystem::path write(std::string_view bytes);

	// What decode reads its files for.
	inline constexpr REL::database::LibraryFile kFile { "library.bin", {}, REL::database::Platform::steam };
	// What a reading of kFile reports when it is not a whole library.
	std::string not_the_library();

	struct Decoded
	{
		Result<void> result;  // the first error, where reading stopped
		REL::database::header_t header;
		std::vector<REL::database::id_offset_entry> entries;  // sorted by id
		bool in_order = false;                                // the ids came ascending
	};

	// Header and records, as loading reads them, from the file or from memory; a
	// reading that succeeds must leave no byte unread.
	Decoded decode(const std::filesystem::path& path);
	Decoded decode_bytes(std::string_view bytes);

	// A reading's report, or "" when it read.
	std::string report_of(const Result<void>& result);
}
