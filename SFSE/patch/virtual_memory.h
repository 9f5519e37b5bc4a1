#pragma once
// What the trampoline needs from the system's virtual memory: where its block
// can go, and the protection of the code it writes. A fake stands in for it in
// the native tests.
#include "SFSE/patch/refusal.h"
#include "support/error.h"

#include <cstddef>
#include <cstdint>
#include <variant>

namespace SFSE
{
	class VirtualMemory
	{
	public:
		struct Region
		{
			std::uintptr_t base;
			std::size_t size;
			bool free;
		};

		virtual ~VirtualMemory() = default;

		virtual std::size_t allocation_granularity() = 0;
		// The region that holds the address, or why it could not be queried.
		virtual Result<Region> query(std::uintptr_t address) = 0;
		// Reserves and commits writable, executable memory at exactly that address, or says why not.
		virtual Result<void*> allocate(std::uintptr_t address, std::size_t size) = 0;
		// Gives back a whole reservation made by allocate, or says why it was refused.
		virtual Result<void> release(void* block) = 0;
		// Makes code writable; the protection it had before, or why it was refused.
		// Called during a write too, so its refusal is a Refusal.
		virtual std::variant<std::uint32_t, Refusal> make_writable(
		    std::uintptr_t address, std::size_t size) noexcept = 0;
		// Gives code back a protection once its write is over, or says why it was refused.
		virtual Result<void> restore_protection(std::uintptr_t address, std::size_t size, std::uint32_t protection) = 0;
	};
}
