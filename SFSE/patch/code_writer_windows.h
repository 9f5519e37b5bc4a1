#pragma once
// The trampoline's code writer over the Windows exception, processor and cache functions.
#include "SFSE/patch/code_writer.h"

namespace SFSE
{
	class WindowsCodeWriter final : public CodeWriter
	{
	public:
		Result<void> arm() override;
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
