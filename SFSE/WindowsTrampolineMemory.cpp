/*
 * Carries out the trampoline's memory requests with Win32 calls on the current process. Failed
 * queries, allocations, releases and protection changes come back as none, null or false; the
 * caller should then fetch last_error at once, before another system call replaces the code.
 */
#include "SFSE/WindowsTrampolineMemory.h"

#include "REL/Module.h"

#include <windows.h>

namespace SFSE
{
	std::size_t WindowsTrampolineMemory::allocation_granularity()
	{
		SYSTEM_INFO info;
		GetSystemInfo(&info);
		return info.dwAllocationGranularity;
	}

	std::optional<TrampolineMemory::Region> WindowsTrampolineMemory::query(std::uintptr_t address)
	{
		MEMORY_BASIC_INFORMATION info;
		// VirtualQuery returns the number of bytes it filled in, so 0 means failure.
		if (!VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info)) {
			return std::nullopt;
		}
		return Region { reinterpret_cast<std::uintptr_t>(info.BaseAddress), info.RegionSize, info.State == MEM_FREE };
	}

	void* WindowsTrampolineMemory::allocate(std::uintptr_t address, std::size_t size)
	{
		// A reservation address is rounded down to the allocation granularity, so the caller has
		// to pass a multiple of it to get exactly that address.
		return VirtualAlloc(reinterpret_cast<void*>(address), size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
	}

	bool WindowsTrampolineMemory::release(void* block)
	{
		// MEM_RELEASE requires size 0 and the base address of the reservation.
		return VirtualFree(block, 0, MEM_RELEASE) != 0;
	}

	std::optional<std::uint32_t> WindowsTrampolineMemory::make_writable(std::uintptr_t address, std::size_t size)
	{
		DWORD previous;
		// Protection applies to whole pages, so neighbouring code on the page becomes writable too
		// until it is restored.
		if (!VirtualProtect(reinterpret_cast<void*>(address), size, PAGE_EXECUTE_READWRITE, &previous)) {
			return std::nullopt;
		}
		return previous;
	}

	void WindowsTrampolineMemory::restore_protection(std::uintptr_t address, std::size_t size, std::uint32_t previous)
	{
		// VirtualProtect fails without somewhere to store the old protection, even when nobody
		// wants it.
		DWORD ignored;
		VirtualProtect(reinterpret_cast<void*>(address), size, previous, &ignored);
	}

	void WindowsTrampolineMemory::flush_instruction_cache(std::uintptr_t address, std::size_t size)
	{
		FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<const void*>(address), size);
	}

	std::uint32_t WindowsTrampolineMemory::last_error()
	{
		return GetLastError();
	}

	std::uintptr_t WindowsTrampolineMemory::game_code_end()
	{
		const auto& text = REL::Module::get().segment(REL::SegmentKind::text_exec);
		return text.address + text.size;
	}
}
