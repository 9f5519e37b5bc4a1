#include "tests/support/toggled_call.h"

#include "SFSE/patch/branch_layout.h"
#include "SFSE/patch/trampoline.h"
#include "SFSE/patch/virtual_memory_windows.h"
#include "tests/support/calling_function.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

extern "C" [[gnu::noinline]] int toggled_call_one()
{
	return 1;
}

extern "C" [[gnu::noinline]] int toggled_call_two()
{
	return 2;
}

namespace toggled_call
{
	namespace
	{
		constexpr int kTorn = 99;  // what a call returns that reached neither destination

		// mov eax, kTorn; ret
		constexpr std::uint8_t kTornLanding[6] = { 0xB8, kTorn, 0x00, 0x00, 0x00, 0xC3 };

		// The two stubs lie 0x120 bytes apart, so their displacements differ in the
		// two lowest bytes: a call that fetched one byte old and the rest new, or the
		// reverse, lands 0x20 or 0x100 bytes past the first stub, where a landing
		// returns kTorn.
		constexpr std::size_t kRegion = 0x2000;
		constexpr std::size_t kFirstStub = 0x1000;
		constexpr std::size_t kSecondStub = kFirstStub + 0x120;
		constexpr std::size_t kTornLow = kFirstStub + 0x20;
		constexpr std::size_t kTornHigh = kFirstStub + 0x100;

		thread_local bool calling = false;
		std::atomic<std::uint64_t> faults { 0 }, breakpoints { 0 };

		// A fault on a calling thread returns from the call with kTorn. A breakpoint is the
		// write's own, for the trampoline's handler.
		LONG CALLBACK count_fault(EXCEPTION_POINTERS* exception)
		{
			if (!calling) {
				return EXCEPTION_CONTINUE_SEARCH;
			}
			if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_BREAKPOINT) {
				++breakpoints;
				return EXCEPTION_CONTINUE_SEARCH;
			}
			++faults;
			auto& context = *exception->ContextRecord;
			context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
			context.Rsp += 8;
			context.Rax = kTorn;
			return EXCEPTION_CONTINUE_EXECUTION;
		}

		std::uintptr_t address(const void* pointer)
		{
			return reinterpret_cast<std::uintptr_t>(pointer);
		}

		std::uintptr_t address(int (*function)())
		{
			return reinterpret_cast<std::uintptr_t>(function);
		}
	}

	Counts toggle(SFSE::CodeWriter& writer, std::size_t line_offset, int callers, int toggles)
	{
		const auto region =
		    static_cast<std::byte*>(VirtualAlloc(nullptr, kRegion, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
		if (!region) {
			return {};
		}
		const auto function = region + 0x80 + line_offset - offsetof(CallingFunction, call);
		const auto site = address(function + offsetof(CallingFunction, call));
		const CallingFunction code { .call = { SFSE::kCallOpcode,
			                             *SFSE::branch_displacement(site, address(region + kFirstStub)) } };
		std::memcpy(function, &code, sizeof code);
		std::memcpy(region + kTornLow, kTornLanding, sizeof kTornLanding);
		std::memcpy(region + kTornHigh, kTornLanding, sizeof kTornLanding);
		DWORD previous;
		VirtualProtect(region, kFirstStub, PAGE_EXECUTE_READ, &previous);
		FlushInstructionCache(GetCurrentProcess(), region, kRegion);
		SFSE::WindowsVirtualMemory memory;
		SFSE::Trampoline first { "first", memory, writer }, second { "second", memory, writer };
		first.set_memory(region + kFirstStub, sizeof(SFSE::JumpStub), {});
		second.set_memory(region + kSecondStub, sizeof(SFSE::JumpStub), {});
		// Ahead of the trampoline's handler, which the first write adds, to count the breakpoints it answers.
		first.write_call5(site, address(toggled_call_one), PAGE_EXECUTE_READ);
		const auto handler = AddVectoredExceptionHandler(1, count_fault);
		faults = 0;
		breakpoints = 0;
		std::atomic<bool> running { true };
		std::vector<Counts> counts(static_cast<std::size_t>(callers));
		std::vector<std::thread> threads;
		for (auto& count : counts) {
			threads.emplace_back([&] {
				const auto call = reinterpret_cast<int (*)()>(function);
				calling = true;
				while (running.load(std::memory_order_relaxed)) {
					const int result = call();
					++count.calls;
					count.torn += result != 1 && result != 2;
				}
				calling = false;
			});
		}
		for (int i = 0; i < toggles; ++i) {
			if (i % 2) {
				first.write_call5(site, address(toggled_call_one), PAGE_EXECUTE_READ);
			} else {
				second.write_call5(site, address(toggled_call_two), PAGE_EXECUTE_READ);
			}
		}
		running = false;
		Counts total;
		for (std::size_t i = 0; i < threads.size(); ++i) {
			threads[i].join();
			total.calls += counts[i].calls;
			total.torn += counts[i].torn;
		}
		total.faults = faults;
		total.breakpoints = breakpoints;
		RemoveVectoredExceptionHandler(handler);
		VirtualFree(region, 0, MEM_RELEASE);
		return total;
	}
}
