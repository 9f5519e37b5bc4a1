/*
 * Finds, reserves and frees address space and changes page protection through single Windows
 * calls, handing a refused one back as a value. No state is kept here: the caller holds the block
 * from allocate for release, and the old protection from make_writable for restore_protection.
 */
#include "SFSE/patch/virtual_memory_windows.h"

#include "SFSE/patch/last_error_windows.h"

#include <windows.h>

namespace SFSE
{
	std::size_t WindowsVirtualMemory::allocation_granularity()
	{
		SYSTEM_INFO info;
		GetSystemInfo(&info);
		return info.dwAllocationGranularity;
	}

	Result<VirtualMemory::Region> WindowsVirtualMemory::query(std::uintptr_t address)
	{
		MEMORY_BASIC_INFORMATION info;
		if (!VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info)) {
			return failed("VirtualQuery");
		}
		return Region { reinterpret_cast<std::uintptr_t>(info.BaseAddress), info.RegionSize, info.State == MEM_FREE };
	}

	Result<void*> WindowsVirtualMemory::allocate(std::uintptr_t address, std::size_t size)
	{
		// Reserving rounds the address down to the granularity: with 0x10000, a request at
		// 0x12345000 would land at 0x12340000, so only a multiple is met exactly.
		const auto block =
		    VirtualAlloc(reinterpret_cast<void*>(address), size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
		if (!block) {
			return failed("VirtualAlloc");
		}
		return block;
	}

	Result<void> WindowsVirtualMemory::release(void* block)
	{
		// MEM_RELEASE demands size 0 and the reservation's own base address.
		if (!VirtualFree(block, 0, MEM_RELEASE)) {
			return failed("VirtualFree");
		}
		return {};
	}

	std::variant<std::uint32_t, Refusal> WindowsVirtualMemory::make_writable(
	    std::uintptr_t address, std::size_t size) noexcept
	{
		DWORD previous;
		if (!VirtualProtect(reinterpret_cast<void*>(address), size, PAGE_EXECUTE_READWRITE, &previous)) {
			return refused("VirtualProtect");
		}
		return previous;
	}

	Result<void> WindowsVirtualMemory::restore_protection(
	    std::uintptr_t address, std::size_t size, std::uint32_t protection)
	{
		// VirtualProtect fails without somewhere to put the old value, even one nobody reads.
		DWORD previous;
		if (!VirtualProtect(reinterpret_cast<void*>(address), size, protection, &previous)) {
			return failed("VirtualProtect");
		}
		return {};
	}
}
