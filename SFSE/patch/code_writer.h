#pragma once
// What the trampoline needs to write code that other threads run: a handler
// that holds them at a site while it is written, the stores themselves, the
// serialisation of every processor after each step, and the instruction cache.
// A fake stands in for it in the native tests.
#include "SFSE/patch/refusal.h"
#include "support/error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace SFSE
{
	class CodeWriter
	{
	public:
		virtual ~CodeWriter() = default;

		// The process's breakpoint handler is in place, with the page that barrier
		// changes (both are taken at the first call and stay while the module is
		// loaded), or why either could not be had.
		virtual Result<void> arm() = 0;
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
}
