#pragma once
// What the trampoline needs from the system's virtual memory and processors, so
// that its search and its writes can run against a fake.
#include "SFSE/patch/branch_layout.h"
#include "support/error.h"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>
#include <span>
#include <variant>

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

	class TrampolineMemory
	{
	public:
		struct Region
		{
			std::uintptr_t base;
			std::size_t size;
			bool free;
		};

		virtual ~TrampolineMemory() = default;

		virtual std::size_t allocation_granularity() = 0;
		// The region that holds the address, or why it could not be queried.
		virtual Result<Region> query(std::uintptr_t address) = 0;
		// Reserves and commits writable, executable memory at exactly that address, or says why not.
		virtual Result<void*> allocate(std::uintptr_t address, std::size_t size) = 0;
		// Gives back a whole reservation made by allocate, or says why it was refused.
		virtual Result<void> release(void* block) = 0;
		// Makes code writable; the protection it had before, or why it was refused.
		virtual std::variant<std::uint32_t, Refusal> make_writable(
		    std::uintptr_t address, std::size_t size) noexcept = 0;
		virtual void restore_protection(std::uintptr_t address, std::size_t size, std::uint32_t protection) = 0;
		// The process's breakpoint handler is in place, with the page that barrier
		// changes (both are taken at the first call and stay while the module is
		// loaded), or why either could not be had.
		virtual Result<void> arm_breakpoint_handler() = 0;
		// Writes the bytes over code, where another writer may have just taken its
		// writability away: refused then, never a fault, with some bytes perhaps written.
		virtual std::optional<Refusal> write_code(
		    std::uintptr_t address, std::span<const std::uint8_t> bytes) noexcept = 0;
		// The system's own serialisation: every processor that runs a thread of the
		// process has seen the stores made so far before it runs on. Some systems
		// (Wine 8) do nothing here.
		virtual void serialise() noexcept = 0;
		// The same by a protection change on a page of Vantrel's own that this thread
		// wrote first: the system then interrupts every processor that runs a thread
		// of the process. One writer at a time.
		virtual void barrier() noexcept = 0;
		virtual void flush_instruction_cache(std::uintptr_t address, std::size_t size) noexcept = 0;
	};

	// The seam's refusals all read alike: the system function and the code it gave.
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
