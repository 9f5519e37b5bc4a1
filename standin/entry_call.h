#pragma once
// Calls a plugin's entry as the host does: its answer is the low byte of the
// return register, and a fault that nothing in the plugin handles ends the
// call instead of the process.
#include <cstdint>
#include <optional>

namespace entry_call
{
	struct Outcome
	{
		std::optional<std::uint32_t> fault;  // the exception code, when the entry faulted
		std::uint8_t answer = 0;             // what it left in al, when it returned
	};

	// On the host's thread only; a fault on any other thread still ends the process.
	Outcome call(void* entry, const void* argument);
}
