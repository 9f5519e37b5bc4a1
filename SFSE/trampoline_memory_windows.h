#pragma once
// The trampoline's seam over the Windows virtual memory, processor and exception functions.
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
		Result<void> arm_breakpoint_handler() override;
		void write_code(std::uintptr_t address, std::span<const std::uint8_t> bytes) override;
		void serialise() override;
		void flush_instruction_cache(std::uintptr_t address, std::size_t size) override;
		std::uintptr_t game_code_end() override;
	};

	// At unload by FreeLibrary only: while the module stays, a thread that met a
	// breakpoint during a write may still be on its way to the handler.
	void remove_breakpoint_handler();
}
