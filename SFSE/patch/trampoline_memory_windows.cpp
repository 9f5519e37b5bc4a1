#include "SFSE/patch/trampoline_memory_windows.h"

#include "SFSE/patch/write_gate.h"

#include <fmt/format.h>
#include <windows.h>

extern "C" {
bool vantrel_store_code_byte(std::uint8_t* at, std::uint8_t value) noexcept;
extern const char vantrel_code_store[];
extern const char vantrel_code_store_refused[];
}

namespace SFSE
{
	namespace
	{
		// Called straight after the failed call, before anything can overwrite the code it left.
		Refusal refused(const char* function, const std::source_location& site = std::source_location::current())
		{
			return { function, static_cast<std::uint32_t>(GetLastError()), site };
		}

		Error failed(const char* function, const std::source_location& site = std::source_location::current())
		{
			return system_refusal(refused(function, site));
		}

		void pause(unsigned round) noexcept
		{
			// Spin briefly, then give the processor to threads ready on it. A write
			// lasts well under a millisecond, so a waiting thread sleeps only once it
			// has waited some milliseconds: then the writer may be kept from running by
			// waiting threads of higher priority, and a sleep lets any thread run.
			if (round < 64) {
				YieldProcessor();
			} else if (round % 4096) {
				SwitchToThread();
			} else {
				Sleep(1);
			}
		}

		// Returns the thread to the site itself, as an absolute address: it runs the whole
		// call once the write is done. Never calls on the thread's behalf or pushes a
		// return address, so a shadow stack stays as the game left it.
		LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception)
		{
			const auto& record = *exception->ExceptionRecord;
			if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION &&
			    record.ExceptionAddress == static_cast<const void*>(vantrel_code_store)) {
				exception->ContextRecord->Rip = reinterpret_cast<DWORD64>(vantrel_code_store_refused);
				return EXCEPTION_CONTINUE_EXECUTION;
			}
			if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
				return EXCEPTION_CONTINUE_SEARCH;
			}
			const auto site = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
			if (!write_gate::resume_at_site(site, pause, write_gate::code_byte)) {
				return EXCEPTION_CONTINUE_SEARCH;
			}
			exception->ContextRecord->Rip = site;
			return EXCEPTION_CONTINUE_EXECUTION;
		}

		// Written by the trampoline's one thread at its first write, and at unload.
		void* breakpoint_handler = nullptr;
		void* barrier_page = nullptr;
	}

	std::size_t WindowsTrampolineMemory::allocation_granularity()
	{
		SYSTEM_INFO info;
		GetSystemInfo(&info);
		return info.dwAllocationGranularity;
	}

	Result<TrampolineMemory::Region> WindowsTrampolineMemory::query(std::uintptr_t address)
	{
		MEMORY_BASIC_INFORMATION info;
		if (!VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info)) {
			return failed("VirtualQuery");
		}
		return Region { reinterpret_cast<std::uintptr_t>(info.BaseAddress), info.RegionSize, info.State == MEM_FREE };
	}

	Result<void*> WindowsTrampolineMemory::allocate(std::uintptr_t address, std::size_t size)
	{
		const auto block =
		    VirtualAlloc(reinterpret_cast<void*>(address), size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
		if (!block) {
			return failed("VirtualAlloc");
		}
		return block;
	}

	Result<void> WindowsTrampolineMemory::release(void* block)
	{
		if (!VirtualFree(block, 0, MEM_RELEASE)) {
			return failed("VirtualFree");
		}
		return {};
	}

	std::variant<std::uint32_t, Refusal> WindowsTrampolineMemory::make_writable(
	    std::uintptr_t address, std::size_t size) noexcept
	{
		DWORD previous;
		if (!VirtualProtect(reinterpret_cast<void*>(address), size, PAGE_EXECUTE_READWRITE, &previous)) {
			return refused("VirtualProtect");
		}
		return previous;
	}

	void WindowsTrampolineMemory::restore_protection(std::uintptr_t address, std::size_t size, std::uint32_t protection)
	{
		DWORD ignored;
		VirtualProtect(reinterpret_cast<void*>(address), size, protection, &ignored);
	}

	Result<void> WindowsTrampolineMemory::arm_breakpoint_handler()
	{
		if (!barrier_page && !(barrier_page = VirtualAlloc(nullptr, 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {
			const auto why = failed("VirtualAlloc");
			return fail(fmt::format("no page for the write's barrier: {}", why.message), why.site);
		}
		// First in the list: no other handler may take a thread waiting for a write.
		if (!breakpoint_handler && !(breakpoint_handler = AddVectoredExceptionHandler(1, on_exception))) {
			return failed("AddVectoredExceptionHandler");
		}
		return {};
	}

	std::optional<Refusal> WindowsTrampolineMemory::write_code(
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

	void WindowsTrampolineMemory::serialise() noexcept
	{
		FlushProcessWriteBuffers();
	}

	void WindowsTrampolineMemory::barrier() noexcept
	{
		// Taking access away from a page that is present and dirty makes the system flush
		// its translation on every processor that may hold it, by an interrupt to each one
		// running a thread of the process. The page is one byte's: the system rounds to it.
		DWORD previous;
		VirtualProtect(barrier_page, 1, PAGE_READWRITE, &previous);
		InterlockedIncrement(static_cast<volatile LONG*>(barrier_page));
		VirtualProtect(barrier_page, 1, PAGE_NOACCESS, &previous);
	}

	void WindowsTrampolineMemory::flush_instruction_cache(std::uintptr_t address, std::size_t size) noexcept
	{
		FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<const void*>(address), size);
	}

	void remove_breakpoint_handler()
	{
		if (breakpoint_handler) {
			RemoveVectoredExceptionHandler(breakpoint_handler);
			breakpoint_handler = nullptr;
		}
		if (barrier_page) {
			VirtualFree(barrier_page, 0, MEM_RELEASE);
			barrier_page = nullptr;
		}
	}
}
