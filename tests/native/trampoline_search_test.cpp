#include "SFSE/patch/trampoline.h"

#include "tests/native/fake_memory.h"
#include "tests/support/log_capture.h"
#include "tests/support/throwing_report.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
	using Region = SFSE::VirtualMemory::Region;

	constexpr std::uintptr_t kHint = 0x7FF6'0000'0000;
	constexpr std::uintptr_t kLower = kHint - 0x8000'0000;
	constexpr std::uintptr_t kUpper = kHint + 0x8000'0000;

	Region busy(std::uintptr_t from, std::uintptr_t to)
	{
		return { from, to - from, false };
	}

	Region unused(std::uintptr_t from, std::uintptr_t to)
	{
		return { from, to - from, true };
	}

	struct TrampolineSearch : testing::Test
	{
		FakeMemory memory;
		SFSE::Trampoline trampoline { "Default Trampoline", memory, memory };
		LogCapture log;

		void* search() { return trampoline.do_create(128, kHint); }
	};
}

TEST_F(TrampolineSearch, TakesTheLowestFreeRegionNotTheNearest)
{
	memory.map = { busy(kLower, kLower + 0x30000), unused(kLower + 0x30000, kLower + 0x40000),
		busy(kLower + 0x40000, kHint), unused(kHint, kUpper + 0x10000) };
	EXPECT_EQ(search(), reinterpret_cast<void*>(kLower + 0x30000));
	EXPECT_EQ(memory.queries.front(), kLower);
	EXPECT_EQ(memory.allocations, (std::vector<std::uintptr_t> { kLower + 0x30000 }));
	EXPECT_TRUE(log.lines().empty());
}

TEST_F(TrampolineSearch, PassesOverFreeRegionsWithoutRoomAfterTheirAlignedStart)
{
	memory.map = {
		unused(kLower, kLower + 0x40),               // too small
		busy(kLower + 0x40, kLower + 0x11000),       //
		unused(kLower + 0x11000, kLower + 0x2007F),  // 127 bytes after the aligned start
		busy(kLower + 0x2007F, kLower + 0x21000),    //
		unused(kLower + 0x21000, kLower + 0x30000),  // the aligned start is its end
		busy(kLower + 0x30000, kLower + 0x31000),    //
		unused(kLower + 0x31000, kLower + 0x40080),  // exactly 128 bytes after it
		busy(kLower + 0x40080, kUpper),
	};
	EXPECT_EQ(search(), reinterpret_cast<void*>(kLower + 0x40000));
	EXPECT_EQ(memory.allocations, (std::vector<std::uintptr_t> { kLower + 0x40000 }));
}

TEST_F(TrampolineSearch, RefusedAllocationIsAWarningAndTheSearchGoesOn)
{
	memory.map = { unused(kLower, kLower + 0x10000), busy(kLower + 0x10000, kLower + 0x20000),
		unused(kLower + 0x20000, kUpper) };
	memory.refused_allocations = { kLower };
	EXPECT_EQ(search(), reinterpret_cast<void*>(kLower + 0x20000));
	EXPECT_EQ(log.lines(), (std::vector<std::string> { "warning: VirtualAlloc failed with code: 0x000001E7" }));
}

TEST_F(TrampolineSearch, FailedQueryIsAnErrorAndGivesNoMemory)
{
	memory.map = { busy(kLower, kLower + 0x10000) };  // the next query falls outside the map
	EXPECT_EQ(search(), nullptr);
	EXPECT_EQ(memory.queries, (std::vector<std::uintptr_t> { kLower, kLower + 0x10000 }));
	EXPECT_TRUE(memory.allocations.empty());
	EXPECT_EQ(log.lines(), (std::vector<std::string> { "error: VirtualQuery failed with code: 0x00000057" }));
}

TEST_F(TrampolineSearch, NothingUsableInTheWindowEndsWithTheReport)
{
	const std::vector<std::vector<Region>> maps = {
		// free memory only from the upper end on
		{ busy(kLower, kLower + 0x1000'0000), busy(kLower + 0x1000'0000, kUpper), unused(kUpper, kUpper + 0x100000) },
		// the window's last region is free but every allocation is refused
		{ busy(kLower, kUpper - 0x10000), unused(kUpper - 0x10000, kUpper + 0x10000) },
	};
	memory.refused_allocations = { kUpper - 0x10000 };
	for (const auto& map : maps) {
		memory.map = map;
		memory.queries.clear();
		EXPECT_EQ(search(), nullptr);
		EXPECT_LT(memory.queries.back(), kUpper);
		try {
			trampoline.create(128, kHint);
			ADD_FAILURE() << "no report";
		} catch (const FatalReport& report) {
			EXPECT_STREQ(report.what(), "failed to create trampoline");
		}
		EXPECT_EQ(trampoline.capacity(), 0u);
	}
}

TEST_F(TrampolineSearch, NeverAsksForTheNullPage)
{
	// Asked for at address 0, the system places a block anywhere, maybe out of reach.
	memory.map = { unused(0, 0x10000), busy(0x10000, 0x20000), unused(0x20000, 0x1'0000'0000) };
	EXPECT_EQ(trampoline.do_create(128, 0x4000'0000), reinterpret_cast<void*>(0x20000));
	EXPECT_EQ(memory.allocations, (std::vector<std::uintptr_t> { 0x20000 }));

	memory.map = { unused(0, 0x1'0000'0000) };
	EXPECT_EQ(trampoline.do_create(128, 0x4000'0000), reinterpret_cast<void*>(0x10000));
}

TEST_F(TrampolineSearch, CreateSearchesFromTheHintAndReleasesOnce)
{
	alignas(16) std::array<unsigned char, 128> block {};
	memory.hand_out = block.data();
	memory.map = { busy(kLower, kHint + 0x10000), unused(kHint + 0x10000, kUpper) };
	{
		SFSE::Trampoline own { "Own", memory, memory };
		own.create(128, kHint + 0x1234);
		EXPECT_EQ(memory.queries.front(), kLower + 0x10000);
		EXPECT_EQ(memory.allocations, (std::vector<std::uintptr_t> { kHint + 0x10000 }));
		EXPECT_EQ(own.capacity(), 128u);
		EXPECT_EQ(own.allocated_size(), 0u);
		EXPECT_TRUE(std::ranges::all_of(block, [](unsigned char byte) { return byte == 0xCC; }));
		EXPECT_TRUE(memory.releases.empty());
	}
	EXPECT_EQ(memory.releases, (std::vector<void*> { block.data() }));
}

TEST_F(TrampolineSearch, RefusedReleaseIsAnError)
{
	alignas(16) std::array<unsigned char, 128> block {};
	memory.hand_out = block.data();
	memory.map = { unused(kLower, kUpper) };
	memory.refuse_release = true;
	trampoline.create(128, kHint);
	trampoline.release();
	EXPECT_EQ(memory.releases, (std::vector<void*> { block.data() }));
	EXPECT_EQ(log.lines().back(), "error: VirtualFree failed with code: 0x00000057");
}
