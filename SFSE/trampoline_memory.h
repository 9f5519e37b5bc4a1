#pragma once
// What the trampoline needs from the system's virtual memory and threads, so
// that its search and its writes can run against a fake.
#include "SFSE/branch_layout.h"
#include "support/error.h"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>
#include <span>
#include <vector>

namespace SFSE
{
	class TrampolineMemory
	{
	public:
		struct Region
		{
			std::uintptr_t base;
			std::size_t size;
			bool free;
		};

		// A thread that ran on while calls were written, as it could not be held still.
		struct ThreadTrouble
		{
			std::uint32_t thread;
			Error why;
		};

		struct SiteCall
		{
			std::uintptr_t site;
			CallPatch call;
		};

		struct CallsWrite
		{
			// For each call: 0 once written, else the thread that stayed inside its
			// last four bytes, for which the site was left as it was.
			std::vector<std::uint32_t> thread_inside;
			// Why threads could not all be listed: those not listed ran on.
			std::optional<Error> listing_trouble;
			std::vector<ThreadTrouble> troubles;
			// Set when the hold stopped at its bound of walks over the threads while
			// threads were still starting: the walks it made.
			int stopped_after_walks = 0;
			// When another thread kept this one suspended during the hold: how long, in
			// milliseconds, before it was let go.
			int let_go_after = 0;
		};

		virtual ~TrampolineMemory() = default;

		virtual std::size_t allocation_granularity() = 0;
		// The region that holds the address, or why it could not be queried.
		virtual Result<Region> query(std::uintptr_t address) = 0;
		// Reserves and commits writable, executable memory at exactly that address, or says why not.
		virtual Result<void*> allocate(std::uintptr_t address, std::size_t size) = 0;
		// Gives back a whole reservation made by allocate, or says why it was refused.
		virtual Result<void> release(void* block) = 0;
		// Makes code writable; the previous protection, or why it was refused.
		virtual Result<std::uint32_t> make_writable(std::uintptr_t address, std::size_t size) = 0;
		virtual void restore_protection(std::uintptr_t address, std::size_t size, std::uint32_t previous) = 0;
		// Writes the calls over writable code while every other thread of the process is
		// held outside their last four bytes, so none runs a half-written call; then
		// flushes the instruction cache.
		virtual CallsWrite write_calls(std::span<const SiteCall> calls) = 0;
		// Just past the end of the game's executable code: where a block is looked for by default.
		virtual std::uintptr_t game_code_end() = 0;
	};

	// The seam's refusals all read alike: the system function and the code it gave.
	[[nodiscard]] inline Error system_refusal(
	    const char* function, std::uint32_t code, const std::source_location& site = std::source_location::current())
	{
		return fail(fmt::format("{} failed with code: 0x{:08X}", function, code), site);
	}

	// A held thread may resume at the site itself, but not inside the call it starts.
	constexpr bool inside_call(std::uintptr_t instruction, std::uintptr_t site)
	{
		return instruction > site && instruction - site < sizeof(CallPatch);
	}
}
