#pragma once
// How the patch's seams say that a system function refused.
#include "support/error.h"

#include <fmt/format.h>

#include <cstdint>
#include <source_location>

namespace SFSE
{
	// A system function's refusal as kept during a write, which allocates nothing:
	// a thread waiting at one of its breakpoints may hold the heap's lock.
	struct Refusal
	{
		const char* function;
		std::uint32_t code;
		std::source_location site;
	};

	// The seams' refusals all read alike: the system function and the code it gave.
	[[nodiscard]] inline Error system_refusal(
	    const char* function, std::uint32_t code, const std::source_location& site = std::source_location::current())
	{
		return fail(fmt::format("{} failed with code: 0x{:08X}", function, code), site);
	}

	[[nodiscard]] inline Error system_refusal(const Refusal& refusal)
	{
		return system_refusal(refusal.function, refusal.code, refusal.site);
	}
}
