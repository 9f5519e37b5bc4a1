/*
 * Carries out the trampoline's memory requests with Win32 calls and keeps no state between them. A
 * refusal comes back as an Error holding the system function's name and its code, except from
 * restore_protection, which drops the result. write_calls expects sites already made writable,
 * stops the other threads through a ThreadHold, patches each site no thread is inside, and lets
 * the threads go before it gathers what went wrong.
 */
#include "SFSE/trampoline_memory_windows.h"

#include "REL/module.h"
#include "SFSE/thread_hold_windows.h"

#include <windows.h>

namespace SFSE
{
	namespace
	{
		// Called straight after the failed call, before anything can overwrite the code it left.
		Error failed(const char* function, const std::source_location& site = std::source_location::current())
		{
			return system_refusal(function, GetLastError(), site);
		}
	}

	std::size_t WindowsTrampolineMemory::allocation_granularity()
	{
		SYSTEM_INFO info;
		GetSystemInfo(&info);
		return info.dwAllocationGranularity;
	}

	Result<TrampolineMemory::Region> WindowsTrampolineMemory::query(std::uintptr_t address)
	{
		// BaseAddress is the page that holds the address and RegionSize counts from there, so base
		// + size is where the next region starts and a search can step on from it.
		MEMORY_BASIC_INFORMATION info;
		if (!VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info)) {
			return failed("VirtualQuery");
		}
		return Region { reinterpret_cast<std::uintptr_t>(info.BaseAddress), info.RegionSize, info.State == MEM_FREE };
	}

	Result<void*> WindowsTrampolineMemory::allocate(std::uintptr_t address, std::size_t size)
	{
		// A reservation's address is rounded down to the allocation granularity, so the caller
		// passes a multiple of it to get the block exactly there.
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

	Result<std::uint32_t> WindowsTrampolineMemory::make_writable(std::uintptr_t address, std::size_t size)
	{
		DWORD previous;
		if (!VirtualProtect(reinterpret_cast<void*>(address), size, PAGE_EXECUTE_READWRITE, &previous)) {
			return failed("VirtualProtect");
		}
		return previous;
	}

	void WindowsTrampolineMemory::restore_protection(std::uintptr_t address, std::size_t size, std::uint32_t previous)
	{
		DWORD ignored;
		VirtualProtect(reinterpret_cast<void*>(address), size, previous, &ignored);
	}

	TrampolineMemory::CallsWrite WindowsTrampolineMemory::write_calls(std::span<const SiteCall> calls)
	{
		CallsWrite result;
		// Sized before the hold: an allocation made while threads are suspended could wait for a
		// heap lock that one of them owns.
		result.thread_inside.assign(calls.size(), 0);
		ThreadHold threads { calls };
		threads.hold();
		for (std::size_t i = 0; i < calls.size(); ++i) {
			// No thread has id 0, so 0 can stand for a written site.
			if ((result.thread_inside[i] = threads.thread_inside(i))) {
				continue;
			}
			// Only a thread that could not be held can see the write; for its sake the
			// opcode is left alone when it stays, and the displacement is one store.
			auto& target = *reinterpret_cast<volatile CallPatch*>(calls[i].site);
			if (target.opcode != calls[i].call.opcode) {
				target.opcode = calls[i].call.opcode;
			}
			target.displacement = calls[i].call.displacement;
			FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<const void*>(calls[i].site), sizeof(CallPatch));
		}
		threads.release();
		threads.report(result);
		return result;
	}

	std::uintptr_t WindowsTrampolineMemory::game_code_end()
	{
		const auto& text = REL::Module::get().segment(REL::SegmentKind::text_exec);
		return text.address + text.size;
	}
}
