#include "SFSE/patch/code_writer_windows.h"

#include "SFSE/patch/breakpoint_handler_windows.h"
#include "SFSE/patch/code_store_windows.h"
#include "SFSE/patch/last_error_windows.h"

#include <fmt/format.h>
#include <windows.h>

namespace SFSE
{
	namespace
	{
		// Written by the trampoline's one thread at its first write, and at unload.
		void* handler = nullptr;
		void* barrier_page = nullptr;
	}

	Result<void> WindowsCodeWriter::arm()
	{
		if (!barrier_page && !(barrier_page = VirtualAlloc(nullptr, 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {
			const auto why = failed("VirtualAlloc");
			return fail(fmt::format("no page for the write's barrier: {}", why.message), why.site);
		}
		// First in the list: no other handler may take a thread waiting for a write.
		if (!handler && !(handler = AddVectoredExceptionHandler(1, breakpoint_handler))) {
			return failed("AddVectoredExceptionHandler");
		}
		return {};
	}

	std::optional<Refusal> WindowsCodeWriter::write_code(
	    std::uintptr_t address, std::span<const std::uint8_t> bytes) noexcept
	{
		// A store that faults comes back refused from the handler, armed before any write.
		// Not WriteProcessMemory: under Wine each call is a round trip to the server, which
		// writes through ptrace and has crashed the process beside a suspended thread.
		for (std::size_t i = 0; i < bytes.size(); ++i) {
			if (!vantrel_store_code_byte(reinterpret_cast<std::uint8_t*>(address + i), bytes[i])) {
				return Refusal { "A store into the game's code", EXCEPTION_ACCESS_VIOLATION,
					std::source_location::current() };
			}
		}
		return std::nullopt;
	}

	void WindowsCodeWriter::serialise() noexcept
	{
		FlushProcessWriteBuffers();
	}

	void WindowsCodeWriter::barrier() noexcept
	{
		// Taking access away from a page that is present and dirty makes the system flush
		// its translation on every processor that may hold it, by an interrupt to each one
		// running a thread of the process. The page is one byte's: the system rounds to it.
		DWORD previous;
		VirtualProtect(barrier_page, 1, PAGE_READWRITE, &previous);
		InterlockedIncrement(static_cast<volatile LONG*>(barrier_page));
		VirtualProtect(barrier_page, 1, PAGE_NOACCESS, &previous);
	}

	void WindowsCodeWriter::flush_instruction_cache(std::uintptr_t address, std::size_t size) noexcept
	{
		FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<const void*>(address), size);
	}

	void remove_breakpoint_handler()
	{
		if (handler) {
			RemoveVectoredExceptionHandler(handler);
			handler = nullptr;
		}
		if (barrier_page) {
			VirtualFree(barrier_page, 0, MEM_RELEASE);
			barrier_page = nullptr;
		}
	}
}
