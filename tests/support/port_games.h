#pragma once
// Games for the porter's tests, written call by call from a layout of each
// site's function: a helper called first, calls to the site's callee, a jump
// to the site's block, cold parts chained to the function in .pdata and
// .xdata, texts and imports that a block may refer to, and an address library
// that names every function and callee.
#include "tests/support/standin_like.h"

#include <array>
#include <cstdint>
#include <string>

namespace port_games
{
	// What the site's block loads, before its call, through a RIP-relative operand.
	struct Reference
	{
		enum class Kind
		{
			none,
			text,      // lea rdx, [rip + text]
			wide,      // lea rdx, [rip + UTF-16 text]
			function,  // lea rdx, [rip + another site's callee]
			import,    // mov rdx, [rip + the import's slot]
		};
		Kind kind = Kind::none;
		std::string name;  // the text, or the import's name in KERNEL32.dll
		int site = 0;      // whose callee, for a function
	};

	// How the site's block is reached from the function's first.
	enum class Way
	{
		jump,                     // jmp to it
		branch,                   // a jne elsewhere, falling through to it
		image_relative_table,     // through a switch whose entries are RVAs, as MSVC lays it out
		table_relative_table,     // through a switch whose entries count from the table, as clang and GCC do
		looped_table,             // through such a switch in a loop, whose base is set before the loop and again
		table_with_another_base,  // as looped_table, a case going round with another base
		none,                     // ret in place of the jump: only a part's start or a straight sweep finds the block
	};

	// Data jumped over right before the site's call.
	enum class Data
	{
		none,
		fake_call,  // eight bytes, swept as a call to the callee and a mov eax, imm32 over the real call
		swallow,    // three bytes, swept as a mov eax, imm32 over the real call
	};

	// One site's function in one game.
	struct Layout
	{
		std::uint32_t offset;  // of the site's call, from the start of the part that holds it
		int before = 0;        // calls to the same callee in the function's first block
		int like = 0;          // after those, blocks like the site's, each a jmp on to a mov rcx, rbx and a call to it
		int after = 0;         // and after the site's
		int cold_parts = 0;    // the site's call lies in the last, each part chained to the one before
		int unwind_codes = 0;  // in each cold part's unwind info, before the entry it is chained to
		bool decoy = false;    // in the first block, an instruction whose immediate bytes read as a call to the callee
		bool call = true;      // false: filler where the site's call was
		Way way = Way::jump;
		Data data = Data::none;
		Reference reference {};
		int padding = 0;              // nops in the site's block, right before its call
		bool tail_branches = false;   // a je and a jmp to the callee after the site's call, the jmp in place of ret
		bool unreached_call = false;  // a call to the callee after the first part's last instruction
	};

	struct Design
	{
		std::array<std::int32_t, 4> version;
		std::array<Layout, 7> sites;
		std::uint32_t callee_gap;  // between callees, and before the texts, so that they move from one game to the next
		bool cold_first = false;   // the cold parts lie before the functions
	};

	struct Built
	{
		standin_like::Game game;
		std::array<std::uint32_t, 7> function_rva;
		std::array<std::uint32_t, 7> function_end;  // of its first part
		std::array<std::uint32_t, 7> site_rva;      // where the site's call is, or would be
		std::array<std::uint32_t, 7> block_rva;     // where the site's block begins
		std::array<std::uint32_t, 7> table_rva;     // where the jump table on the way to it lies, if one does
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
