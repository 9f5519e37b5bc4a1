// The call patch while other threads run through the call: switched back and
// forth between two destinations, each call must reach one of them, wherever
// the call's displacement lies against a cache line.
#include "SFSE/branch_layout.h"
#include "SFSE/trampoline.h"
#include "SFSE/trampoline_memory_windows.h"
#include "standin/process_barrier.h"
#include "tests/support/calling_function.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern "C" [[gnu::noinline]] int toggle_answer_one()
{
	return 1;
}

extern "C" [[gnu::noinline]] int toggle_answer_two()
{
	return 2;
}

namespace
{
	constexpr int kCallers = 4;
	constexpr int kToggles = 4000;
	constexpr int kTorn = 99;  // what a call returns that reached neither destination

	// mov eax, kTorn; ret
	constexpr std::uint8_t kTornLanding[6] = { 0xB8, kTorn, 0x00, 0x00, 0x00, 0xC3 };

	// The two stubs lie 0x120 bytes apart, so their displacements differ in the
	// two lowest bytes: a call that fetched one byte old and the rest new, or the
	// reverse, lands 0x20 or 0x100 bytes past the first stub, where a landing
	// returns kTorn. Any other fault is caught and counted.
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

	struct Counts
	{
		std::uint64_t calls = 0;
		std::uint64_t wrong = 0;
	};

	class PatchToggle : public testing::TestWithParam<int>
	{
	protected:
		void SetUp() override
		{
			region_ = static_cast<std::byte*>(
			    VirtualAlloc(nullptr, 0x2000, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
			ASSERT_NE(region_, nullptr);
			// The site lies at the parameter's offset from a 64-byte line.
			function_ = region_ + 0x80 + GetParam() - offsetof(CallingFunction, call);
			const auto site = address(function_ + offsetof(CallingFunction, call));
			const CallingFunction function { .call = { SFSE::kCallOpcode,
				                                 *SFSE::branch_displacement(site, address(region_ + kFirstStub)) } };
			std::memcpy(function_, &function, sizeof function);
			std::memcpy(region_ + kTornLow, kTornLanding, sizeof kTornLanding);
			std::memcpy(region_ + kTornHigh, kTornLanding, sizeof kTornLanding);
			DWORD previous;
			ASSERT_TRUE(VirtualProtect(region_, 0x1000, PAGE_EXECUTE_READ, &previous));
			FlushInstructionCache(GetCurrentProcess(), region_, 0x2000);
			first_.set_memory(region_ + kFirstStub, sizeof(SFSE::JumpStub), {});
			second_.set_memory(region_ + kSecondStub, sizeof(SFSE::JumpStub), {});
			handler_ = AddVectoredExceptionHandler(1, count_fault);
			// This program's own serialisations interrupt the callers, as Windows' do.
			ASSERT_TRUE(process_barrier::serve(GetModuleHandleW(nullptr)));
		}

		void TearDown() override
		{
			if (handler_) {
				RemoveVectoredExceptionHandler(handler_);
			}
			if (region_) {
				VirtualFree(region_, 0, MEM_RELEASE);
			}
		}

		std::uintptr_t site() const { return address(function_ + offsetof(CallingFunction, call)); }

		// Toggles the site while the callers run, then stops them.
		Counts toggle()
		{
			first_.write_call5(site(), address(toggle_answer_one), PAGE_EXECUTE_READ);
			std::atomic<bool> running { true };
			std::vector<Counts> counts(kCallers);
			std::vector<std::thread> callers;
			for (auto& count : counts) {
				callers.emplace_back([&] {
					const auto call = reinterpret_cast<int (*)()>(function_);
					calling = true;
					while (running.load(std::memory_order_relaxed)) {
						const int result = call();
						++count.calls;
						count.wrong += result != 1 && result != 2;
					}
					calling = false;
				});
			}
			for (int i = 0; i < kToggles; ++i) {
				if (i % 2) {
					first_.write_call5(site(), address(toggle_answer_one), PAGE_EXECUTE_READ);
				} else {
					second_.write_call5(site(), address(toggle_answer_two), PAGE_EXECUTE_READ);
				}
			}
			running = false;
			Counts total;
			for (std::size_t i = 0; i < callers.size(); ++i) {
				callers[i].join();
				total.calls += counts[i].calls;
				total.wrong += counts[i].wrong;
			}
			return total;
		}

	private:
		static std::uintptr_t address(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }
		static std::uintptr_t address(int (*function)()) { return reinterpret_cast<std::uintptr_t>(function); }

		SFSE::WindowsTrampolineMemory memory_;
		SFSE::Trampoline first_ { "first", memory_ };
		SFSE::Trampoline second_ { "second", memory_ };
		std::byte* region_ = nullptr;
		std::byte* function_ = nullptr;
		void* handler_ = nullptr;
	};
}

TEST_P(PatchToggle, EveryCallReachesOneOfTheTwoDestinations)
{
	faults = 0;
	const auto counts = toggle();
	// The figures, for a run with --gtest_output=xml.
	RecordProperty("calls", std::to_string(counts.calls));
	RecordProperty("wrong", std::to_string(counts.wrong));
	RecordProperty("faults", std::to_string(faults.load()));
	RecordProperty("breakpoints", std::to_string(breakpoints.load()));
	EXPECT_GT(counts.calls, 0u);
	EXPECT_EQ(counts.wrong, 0u) << counts.calls << " calls";
	EXPECT_EQ(faults.load(), 0u) << counts.calls << " calls";
}

// 62: one displacement byte before the line, three after it. 16: all four in one line.
INSTANTIATE_TEST_SUITE_P(SiteAlignment, PatchToggle, testing::Values(62, 16),
    [](const auto& info) { return "At" + std::to_string(info.param) + "Mod64"; });
