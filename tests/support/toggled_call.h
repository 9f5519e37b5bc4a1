#pragma once
// A call of the tests' own that the trampoline switches back and forth between
// two destinations while other threads run through it, wherever its
// displacement lies against a cache line. A call whose bytes a thread fetched
// half from one write and half from the other lands on a pad that counts it;
// any other fault on the way is caught and counted too. For the Windows tests
// and the benchmark of the write.
#include "SFSE/patch/code_writer.h"

#include <cstddef>
#include <cstdint>

namespace toggled_call
{
	struct Counts
	{
		std::uint64_t calls = 0;
		std::uint64_t torn = 0;         // reached neither destination
		std::uint64_t faults = 0;       // of those, the ones that faulted on the way
		std::uint64_t breakpoints = 0;  // calls that met a breakpoint of the write's
	};

	// The call's displacement starts at line_offset + 1 from a 64-byte line, and the
	// call is written through the code writer given. No calls when its memory cannot be had.
	Counts toggle(SFSE::CodeWriter& writer, std::size_t line_offset, int callers, int toggles);
}
