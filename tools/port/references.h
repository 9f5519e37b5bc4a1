#pragma once
// What a game's code refers to by address, named so that a new build of the
// game names it the same way wherever it lies: the import that fills an
// address-table slot, and the text at an address outside the code.
#include "REL/pe_image.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace port
{
	// Each slot of the import address tables and its import, as
	// "KERNEL32.dll!GetTickCount" or "KERNEL32.dll!#12"; of a directory that
	// does not read, what does.
	std::map<std::uint64_t, std::string> import_slots(const REL::PeImage& image);

	// The zero-ended text at the RVA in a section that holds no code, read as
	// UTF-16 where it starts as such, in UTF-8; none where no such text is.
	std::optional<std::string> text_at(const REL::PeImage& image, std::uint64_t rva);
}
