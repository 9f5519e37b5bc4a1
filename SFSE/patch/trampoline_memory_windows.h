#pragma once
// The trampoline's seam over the Windows virtual memory, processor and exception functions.
#include "SFSE/patch/trampoline_memory.h"

namespace SFSE
{
	class WindowsTrampolineMemory final : public TrampolineMemory
	{
	public:
		std::size_t allocation_granularity() override;
		Result<Region> query(std::uintptr_t address) override;
		Result<void*> allocate(std::uintptr_t address, std::size_t size) override;
		Result<void> release(void* block) override;
		std::variant<std::uint32_t, Refusal> make_writable(std::uintptr_t address, std::size_t size) noexcept override;
		void restore_protection(std::uintptr_t address, std::size_t size, std::uint32_t protection) override;
		Result<void> arm_breakpoint_handler() override;
		std::optional<Refusal> write_code(
		    std::uintptr_t address, std::span<const std::uint8_t> bytes) noexcept override;
		void serialise() noexcept override;
		void barrier() noexcept override;
		void flush_instruction_cache(std::uintptr_t address, std::size_t size) noexcept override;
	};

	// At unload by FreeLibrary only: while the module stays, a thread that met a
	// breakpoint during a write may still be on its way to the handler. The
	// barrier's page goes with it.
	void remove_breakpoint_handler();
}
