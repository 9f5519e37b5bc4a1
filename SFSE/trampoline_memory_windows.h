#pragma once
// The trampoline's seam over the Windows virtual memory and thread functions.
#include "SFSE/trampoline_memory.h"

namespace SFSE
{
	class WindowsTrampolineMemory final : public TrampolineMemory
	{
	public:
		std::size_t allocation_granularity() override;
		Result<Region> query(std::uintptr_t address) override;
		Result<void*> allocate(std::uintptr_t address, std::size_t size) override;
		Result<void> release(void* block) override;
		Result<std::uint32_t> make_writable(std::uintptr_t address, std::size_t size) override;
		void restore_protection(std::uintptr_t address, std::size_t size, std::uint32_t previous) override;
		CallsWrite write_calls(std::span<const SiteCall> calls) override;
		std::uintptr_t game_code_end() override;
	};
}
