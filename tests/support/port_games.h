#pragma once
// Games for the porter's tests, written call by call from a layout of each
// site's function: a helper called first, calls to the site's callee, cold
// parts chained to the function in .pdata and .xdata, and an address library
// that names every function and callee.
#include "tests/support/standin_like.h"

#include <array>
#include <cstdint>

namespace port_games
{
	// One site's function in one game.
	struct Layout
	{
		std::uint32_t offset;  // of the site's call, from the start of the part that holds it
		int before = 0;        // calls to the same callee before the site's
		int after = 0;         // and after it
		int cold_parts = 0;    // the site's call lies in the last, each part chained to the one before
		bool decoy = false;    // before the site, an instruction whose immediate bytes read as a call to the callee
		bool call = true;      // false: filler where the site's call was
	};

	struct Design
	{
		std::array<std::int32_t, 4> version;
		std::array<Layout, 7> sites;
		std::uint32_t callee_gap;  // between callees, so that they move from one game to the next
		bool cold_first = false;   // the cold parts lie before the functions
	};

	struct Built
	{
		standin_like::Game game;
		std::array<std::uint32_t, 7> function_rva;
		std::array<std::uint32_t, 7> site_rva;  // where the site's call is, or would be
		std::array<std::uint32_t, 7> callee_rva;
	};

	std::uint64_t callee_id(int number);

	// The made-for row's offsets, one call to each callee.
	Design made_for();
	// 1.10.99.0: every call shifted and every callee moved.
	Design moved();

	Built build(const Design& design);

	// Where unwind info lies: the first function's at the section's start.
	inline constexpr std::size_t kXdataSection = 1;
	// The function every site's function calls first, a leaf with no unwind entry; the callees follow it.
	inline constexpr std::uint32_t kHelperRva = pe_writer::section_rva(0) + 0xE00;
}
