/*
 * Declares a stateless implementation that can be called through the VirtualMemory interface.
 */
#pragma once
// The trampoline's virtual memory over the Windows functions.
#include "SFSE/patch/virtual_memory.h"

namespace SFSE
{
	class WindowsVirtualMemory final : public VirtualMemory
	{
	public:
		std::size_t allocation_granularity() override;
		Result<Region> query(std::uintptr_t address) override;
		Result<void*> allocate(std::uintptr_t address, std::size_t size) override;
		Result<void> release(void* block) override;
		// Protection changes by whole pages, so neighbouring code on them turns writable too,
		// until restore_protection covers the same range.
		std::variant<std::uint32_t, Refusal> make_writable(std::uintptr_t address, std::size_t size) noexcept override;
		Result<void> restore_protection(std::uintptr_t address, std::size_t size, std::uint32_t protection) override;
	};
}
