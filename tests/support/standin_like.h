#pragma once
// Game files like the stand-in's, written by the PE writer: seven relative
// calls in the code section and an address library that points at them.
#include "tests/support/pe_writer.h"
#include "tools/shared/address_library_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace standin_like
{
	struct Game
	{
		pe_writer::Image image;
		std::vector<addrlib_writer::Entry> entries;  // in the sites' order, which is not id order
	};

	// Site n (1 to 7) calls rva target_rva(n) from rva site_rva(n) in .text.
	std::uint32_t site_rva(int number);
	std::uint32_t target_rva(int number);
	inline constexpr std::uint32_t kDataRva = pe_writer::section_rva(1);

	Game game();

}
