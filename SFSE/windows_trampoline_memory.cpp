#include "SFSE/windows_trampoline_memory.h"

#include "REL/module.h"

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
		if (!VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info)) {
			return std::nullopt;
		}
		return Region { reinterpret_cast<std::uintptr_t>(info.BaseAddress), info.RegionSize, info.State == MEM_FREE };
	}

	void* WindowsTrampolineMemory::allocate(std::uintptr_t address, std::size_t size)
	{
		return VirtualAlloc(reinterpret_cast<void*>(address), size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
	}

	bool WindowsTrampolineMemory::release(void* block)
	{
		return VirtualFree(block, 0, MEM_RELEASE) != 0;
	}

	std::optional<std::uint32_t> WindowsTrampolineMemory::make_writable(std::uintptr_t address, std::size_t size)
	{
		DWORD previous;
		if (!VirtualProtect(reinterpret_cast<void*>(address), size, PAGE_EXECUTE_READWRITE, &previous)) {
			return std::nullopt;
		}
		return previous;
	}

	void WindowsTrampolineMemory::restore_protection(std::uintptr_t address, std::size_t size, std::uint32_t previous)
	{
		DWORD ignored;
		VirtualProtect(reinterpret_cast<void*>(address), size, previous, &ignored);
	}

	namespace
	{
		constexpr int kTriesToLeaveTheCalls = 50;
		constexpr LONG kNoMoreEntries = static_cast<LONG>(0x8000001A);

		struct HeldThread
		{
			HANDLE handle = nullptr;
			DWORD id = 0;
			bool suspended = false;
			const char* failed_step = nullptr;
			DWORD error = 0;
		};

		// The process's other threads, each with a handle to hold it by. Listed before any
		// is held, as the list allocates. Only this process's threads are walked: a
		// snapshot of the whole system costs milliseconds.
		std::vector<HeldThread> other_threads(std::optional<std::uint32_t>& listing_error)
		{
			using NextThread = LONG(WINAPI*)(HANDLE, HANDLE, ACCESS_MASK, ULONG, ULONG, PHANDLE);
			static const auto next_thread = reinterpret_cast<NextThread>(
			    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtGetNextThread")));
			std::vector<HeldThread> threads;
			if (!next_thread) {
				listing_error = GetLastError();
				return threads;
			}
			const auto self = GetCurrentThreadId();
			HANDLE current = nullptr;
			HANDLE own = nullptr;  // this thread's handle, kept only to walk on from it
			for (;;) {
				HANDLE next = nullptr;
				const auto status = next_thread(GetCurrentProcess(), current,
				    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_LIMITED_INFORMATION, 0, 0, &next);
				if (own) {
					CloseHandle(own);
					own = nullptr;
				}
				if (status != 0) {
					if (status != kNoMoreEntries) {
						listing_error = static_cast<std::uint32_t>(status);
					}
					return threads;
				}
				current = next;
				if (const auto id = GetThreadId(next); id == self) {
					own = next;
				} else {
					threads.push_back({ .handle = next, .id = id });
				}
			}
		}

		void fail(HeldThread& thread, const char* step)
		{
			thread.failed_step = step;
			thread.error = GetLastError();
		}

		// Suspends the thread; the call it is held inside of, or none.
		std::optional<std::size_t> hold(HeldThread& thread, std::span<const TrampolineMemory::SiteCall> calls)
		{
			if (SuspendThread(thread.handle) == static_cast<DWORD>(-1)) {
				fail(thread, "SuspendThread");
				return std::nullopt;
			}
			thread.suspended = true;
			// Also waits until the suspension has taken effect.
			CONTEXT context {};
			context.ContextFlags = CONTEXT_CONTROL;
			if (!GetThreadContext(thread.handle, &context)) {
				// Held, though where is unknown; the write goes ahead, as no code runs into a call's middle.
				fail(thread, "GetThreadContext");
				return std::nullopt;
			}
			for (std::size_t i = 0; i < calls.size(); ++i) {
				if (inside_call(context.Rip, calls[i].site)) {
					return i;
				}
			}
			return std::nullopt;
		}

		// Lets a thread inside a call run on briefly until it is held outside every call;
		// one that never leaves stays held, inside the call it gives.
		std::optional<std::size_t> hold_outside(HeldThread& thread, std::span<const TrampolineMemory::SiteCall> calls)
		{
			for (int tries = 1;; ++tries) {
				const auto inside = hold(thread, calls);
				if (!inside || tries == kTriesToLeaveTheCalls) {
					return inside;
				}
				ResumeThread(thread.handle);
				thread.suspended = false;
				Sleep(1);
			}
		}
	}

	TrampolineMemory::CallsWrite WindowsTrampolineMemory::write_calls(std::span<const SiteCall> calls)
	{
		CallsWrite result;
		result.thread_inside.assign(calls.size(), 0);
		auto threads = other_threads(result.listing_error);
		// From the first suspension to the last resumption nothing may take a lock that a
		// held thread could own: no allocation, no logging, no formatting.
		for (auto& thread : threads) {
			if (const auto inside = hold_outside(thread, calls)) {
				result.thread_inside[*inside] = thread.id;
			}
		}
		for (std::size_t i = 0; i < calls.size(); ++i) {
			if (result.thread_inside[i]) {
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
		for (auto& thread : threads) {
			if (thread.suspended) {
				ResumeThread(thread.handle);
			}
		}
		for (const auto& thread : threads) {
			CloseHandle(thread.handle);
			if (thread.failed_step) {
				result.troubles.push_back({ thread.id, thread.failed_step, thread.error });
			}
		}
		return result;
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
