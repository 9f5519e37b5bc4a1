#pragma once
// What the trampoline needs from the system's virtual memory, so that its
// search and its writes can run against a fake memory map.
#include <cstddef>
#include <cstdint>
#include <optional>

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

		virtual ~TrampolineMemory() = default;

		virtual std::size_t allocation_granularity() = 0;
		// The region that holds the address; none if the query failed.
		virtual std::optional<Region> query(std::uintptr_t address) = 0;
		// Reserves and commits writable, executable memory at exactly that address; null on failure.
		virtual void* allocate(std::uintptr_t address, std::size_t size) = 0;
		// Gives back a whole reservation made by allocate; false if refused.
		virtual bool release(void* block) = 0;
		// Makes code writable; the previous protection, or none if refused.
		virtual std::optional<std::uint32_t> make_writable(std::uintptr_t address, std::size_t size) = 0;
		virtual void restore_protection(std::uintptr_t address, std::size_t size, std::uint32_t previous) = 0;
		virtual void flush_instruction_cache(std::uintptr_t address, std::size_t size) = 0;
		// The error code of the last call that failed.
		virtual std::uint32_t last_error() = 0;
		// Just past the end of the game's executable code: where a block is looked for by default.
		virtual std::uintptr_t game_code_end() = 0;
	};
}
