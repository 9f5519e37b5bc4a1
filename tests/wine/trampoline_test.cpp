// The trampoline in this process, with the system's memory: this test
// program's own code stands in for the game's.
#include "REL/module.h"
#include "SFSE/api.h"
#include "SFSE/default_trampoline.h"
#include "SFSE/patch/branch_layout.h"
#include "SFSE/patch/code_writer_windows.h"
#include "SFSE/patch/trampoline.h"
#include "SFSE/patch/virtual_memory_windows.h"
#include "tests/support/calling_function.h"
#include "tests/support/log_capture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

// Kept out of line so that it has an address to call; the 1, 2 or 3 a call returns tells which
// function it reached.
extern "C" [[gnu::noinline]] int original_answer()
{
	return 1;
}

extern "C" [[gnu::noinline]] int replacement_answer()
{
	return 2;
}

namespace
{
	// 2 GiB, the furthest a call's signed 32-bit displacement can span.
	constexpr std::uintptr_t kReach = 0x8000'0000;

	// mov eax, 3; ret
	constexpr std::uint8_t kAnswerThree[6] = { 0xB8, 0x03, 0x00, 0x00, 0x00, 0xC3 };

	std::uintptr_t address_of(int (*function)())
	{
		return reinterpret_cast<std::uintptr_t>(function);
	}

	std::uintptr_t own_code_end()
	{
		const auto& text = REL::Module::get().segment(REL::SegmentKind::text_exec);
		return text.address + text.size;
	}

	// If VirtualQuery fails the region stays zeroed, and a State of 0 matches none of the MEM_
	// constants the tests compare with.
	MEMORY_BASIC_INFORMATION region_of(std::uintptr_t address)
	{
		MEMORY_BASIC_INFORMATION region {};
		VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region);
		return region;
	}

	// The Error a refused call made; an empty one, failing the test, if it was not refused.
	template <class T>
	Error refusal(Result<T> result)
	{
		EXPECT_FALSE(result) << "not refused";
		return result ? Error {} : std::move(result).error();
	}

	// Gives each test a page that holds one small function whose call goes to original_answer.
	// Tests redirect that call through a trampoline and run the page to see where it lands. The
	// page is released after the test, so a trampoline's block and the page have separate
	// lifetimes.
	struct TrampolineInProcess : testing::Test
	{
		SFSE::WindowsVirtualMemory memory;
		SFSE::WindowsCodeWriter code;
		std::uintptr_t page = 0;  // holds a function that calls original_answer

		// A page of executable memory within reach of the hint, of the test's own.
		std::uintptr_t page_near(std::uintptr_t hint)
		{
			// do_create hands over the block without the temporary trampoline keeping it, so the
			// memory outlives this statement and the caller must release it with VirtualFree.
			return reinterpret_cast<std::uintptr_t>(SFSE::Trampoline { "pages", memory, code }.do_create(0x1000, hint));
		}

		void SetUp() override
		{
			// Near the code so that a plain 5-byte call can reach original_answer without a stub.
			page = page_near(own_code_end());
			ASSERT_NE(page, 0u);
			const auto displacement = SFSE::branch_displacement(site(), address_of(original_answer));
			ASSERT_TRUE(displacement);
			const CallingFunction function { .call = { SFSE::kCallOpcode, *displacement } };
			std::memcpy(reinterpret_cast<void*>(page), &function, sizeof function);
			// Receives the old protection; VirtualProtect fails when given nowhere to store it.
			DWORD previous;
			// As in the game: code is not writable.
			ASSERT_TRUE(VirtualProtect(reinterpret_cast<void*>(page), 0x1000, PAGE_EXECUTE_READ, &previous));
			FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(page), 0x1000);
		}

		void TearDown() override
		{
			if (page) {
				VirtualFree(reinterpret_cast<void*>(page), 0, MEM_RELEASE);
			}
		}

		std::uintptr_t site() const { return page + offsetof(CallingFunction, call); }
		int call_page() const { return reinterpret_cast<int (*)()>(page)(); }

		// Decodes the call as it now stands in memory. The displacement counts from the end of the
		// 5-byte call, so a call at 0x1000 with displacement 0x20 goes to 0x1025. Until a patch is
		// written this gives original_answer, not a stub.
		std::uintptr_t stub() const
		{
			SFSE::CallPatch call;
			std::memcpy(&call, reinterpret_cast<const void*>(site()), sizeof call);
			return SFSE::branch_target(site(), call.displacement);
		}
	};
}

TEST_F(TrampolineInProcess, OwnBlockNearTheCodeCarriesTheCallAndIsReleasedWithTheTrampoline)
{
	ASSERT_EQ(call_page(), 1);
	// Outlives the trampoline so that the block can be looked up once it is gone.
	std::uintptr_t block = 0;
	{
		SFSE::Trampoline trampoline { "Default Trampoline", memory, code };
		trampoline.create(128, own_code_end());
		EXPECT_EQ(trampoline.write_call5(site(), address_of(replacement_answer), PAGE_EXECUTE_READ).previous,
		    address_of(original_answer));
		EXPECT_EQ(call_page(), 2);

		block = stub();
		EXPECT_GE(block, own_code_end() - kReach);
		EXPECT_LE(block, own_code_end() + kReach);
		const auto region = region_of(block);
		// The first stub lies at the very start of the reservation, so its address also stands for
		// the block's.
		EXPECT_EQ(reinterpret_cast<std::uintptr_t>(region.AllocationBase), block);
		EXPECT_EQ(region.State, static_cast<DWORD>(MEM_COMMIT));
		EXPECT_EQ(region.Protect, static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
		const auto bytes = reinterpret_cast<const std::uint8_t*>(block);
		// One stub takes 14 bytes; the other 114 of the 128 must hold 0xCC, the int3 breakpoint,
		// so that running into unused space traps.
		EXPECT_TRUE(std::all_of(bytes + 14, bytes + 128, [](std::uint8_t byte) { return byte == 0xCC; }));
		EXPECT_EQ(region_of(site()).Protect, static_cast<DWORD>(PAGE_EXECUTE_READ)) << "protection not restored";
	}
	// The page's call now points into freed memory, so call_page must not run after this scope.
	EXPECT_EQ(region_of(block).State, static_cast<DWORD>(MEM_FREE));
}

TEST_F(TrampolineInProcess, StubReachesADestinationFarBeyondACallsReach)
{
	// The hint lies 8 GiB past the code and the page at most about 2 GiB from it, so no 32-bit
	// displacement can get there.
	const auto distant = page_near(own_code_end() + 4 * kReach);
	ASSERT_NE(distant, 0u);
	std::memcpy(reinterpret_cast<void*>(distant), kAnswerThree, sizeof kAnswerThree);
	ASSERT_FALSE(SFSE::branch_displacement(site(), distant)) << "not distant enough to need the stub";

	SFSE::Trampoline trampoline { "Default Trampoline", memory, code };
	trampoline.create(128, own_code_end());
	trampoline.write_call5(site(), distant, PAGE_EXECUTE_READ);
	EXPECT_EQ(call_page(), 3);
	VirtualFree(reinterpret_cast<void*>(distant), 0, MEM_RELEASE);
}

TEST_F(TrampolineInProcess, HostMemoryIsNeverGivenBack)
{
	// Plays the part of a block from the host, lent through set_memory rather than made by create.
	const auto host_block = page_near(own_code_end());
	ASSERT_NE(host_block, 0u);
	{
		SFSE::Trampoline trampoline { "Default Trampoline", memory, code };
		trampoline.set_memory(reinterpret_cast<void*>(host_block), 128, {});
		trampoline.write_call5(site(), address_of(replacement_answer), PAGE_EXECUTE_READ);
		EXPECT_EQ(stub(), host_block);
		EXPECT_EQ(call_page(), 2);
	}
	EXPECT_EQ(region_of(host_block).State, static_cast<DWORD>(MEM_COMMIT));
	EXPECT_EQ(call_page(), 2);
	VirtualFree(reinterpret_cast<void*>(host_block), 0, MEM_RELEASE);
}

TEST_F(TrampolineInProcess, SiteThatCannotBeMadeWritableStaysAndIsLogged)
{
	// Reserved but not committed: VirtualProtect refuses it.
	ASSERT_TRUE(VirtualFree(reinterpret_cast<void*>(page), 0x1000, MEM_DECOMMIT));
	LogCapture log;
	SFSE::Trampoline trampoline { "Default Trampoline", memory, code };
	trampoline.create(128, own_code_end());
	// The site's bytes cannot be read now either, so stub and call_page would fault here.
	trampoline.write_5branch(site(), address_of(replacement_answer), SFSE::kCallOpcode, PAGE_EXECUTE_READ);
	EXPECT_EQ(region_of(site()).State, static_cast<DWORD>(MEM_RESERVE));
	const auto lines = log.lines();
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines.back(),
	    fmt::format("error: VirtualProtect failed with code: 0x{:08X}; the call at 0x{:X} stays unpatched",
	        static_cast<unsigned>(ERROR_INVALID_ADDRESS), site()));
}

TEST_F(TrampolineInProcess, RefusedMemoryCallsSayWhichFunctionAndCode)
{
	// Reserved as one piece, so that its second page is an address VirtualFree cannot release
	// from.
	const auto two_pages = static_cast<std::byte*>(VirtualAlloc(nullptr, 0x2000, MEM_RESERVE, PAGE_NOACCESS));
	ASSERT_NE(two_pages, nullptr);
	struct Case
	{
		const char* function;
		Error error;
		DWORD code;
	};
	const Case cases[] = {
		// beyond the process's memory
		{ "VirtualQuery", refusal(memory.query(0xFFFF'8000'0000'0000)), ERROR_INVALID_PARAMETER },
		// where memory is taken
		{ "VirtualAlloc", refusal(memory.allocate(page, 0x1000)), ERROR_INVALID_ADDRESS },
		// not at the start of its reservation
		{ "VirtualFree", refusal(memory.release(two_pages + 0x1000)), ERROR_INVALID_ADDRESS },
	};
	for (const auto& [function, error, code] : cases) {
		EXPECT_EQ(error.message, fmt::format("{} failed with code: 0x{:08X}", function, static_cast<unsigned>(code)));
		// The error carries the place of the failing call in the library, not of this test.
		EXPECT_STREQ(error.site.file_name(), "SFSE/patch/virtual_memory_windows.cpp") << function;
	}
	EXPECT_EQ(region_of(page).State, static_cast<DWORD>(MEM_COMMIT));
	EXPECT_EQ(region_of(reinterpret_cast<std::uintptr_t>(two_pages)).State, static_cast<DWORD>(MEM_RESERVE));
	VirtualFree(two_pages, 0, MEM_RELEASE);
}

TEST_F(TrampolineInProcess, WithoutAHostTheDefaultTrampolineGetsABlockNearTheGameCode)
{
	ASSERT_EQ(SFSE::trampoline_interface(), nullptr);
	auto& trampoline = SFSE::default_trampoline();
	ASSERT_EQ(&trampoline, &SFSE::default_trampoline());
	// The default trampoline is one object for the whole process, so this needs every earlier case
	// to have left it without memory.
	ASSERT_EQ(trampoline.capacity(), 0u);
	LogCapture log;
	SFSE::alloc_trampoline(128);
	EXPECT_EQ(trampoline.capacity(), 128u);
	EXPECT_EQ(log.lines(), (std::vector<std::string> { "debug: Default Trampoline => 0B / 128B (00.00%)" }));

	trampoline.write_call5(site(), address_of(replacement_answer), PAGE_EXECUTE_READ);
	EXPECT_EQ(call_page(), 2);
	EXPECT_GE(stub(), own_code_end() - kReach);
	EXPECT_LE(stub(), own_code_end() + kReach);
}

TEST_F(TrampolineInProcess, CallsOnOnePageLeaveItsProtectionAsItWas)
{
	// A second calling function on the same page.
	const auto second = page + 0x40;
	const auto second_site = second + offsetof(CallingFunction, call);
	const CallingFunction function { .call = { SFSE::kCallOpcode,
		                                 *SFSE::branch_displacement(second_site, address_of(original_answer)) } };
	DWORD previous;
	// The page is read-only by now, so it is opened for the copy and closed again before the
	// trampoline works on it.
	ASSERT_TRUE(VirtualProtect(reinterpret_cast<void*>(page), 0x1000, PAGE_EXECUTE_READWRITE, &previous));
	std::memcpy(reinterpret_cast<void*>(second), &function, sizeof function);
	ASSERT_TRUE(VirtualProtect(reinterpret_cast<void*>(page), 0x1000, PAGE_EXECUTE_READ, &previous));

	SFSE::Trampoline trampoline { "Default Trampoline", memory, code };
	trampoline.create(128, own_code_end());
	const SFSE::Trampoline::Call calls[] = { { site(), address_of(replacement_answer), PAGE_EXECUTE_READ },
		{ second_site, address_of(replacement_answer), PAGE_EXECUTE_READ } };
	trampoline.write_calls5(calls);
	EXPECT_EQ(call_page(), 2);
	EXPECT_EQ(reinterpret_cast<int (*)()>(second)(), 2);
	// Both writes open and close the same page; if the second took the writable state for the
	// original, it would be left writable.
	EXPECT_EQ(region_of(page).Protect, static_cast<DWORD>(PAGE_EXECUTE_READ));
}
