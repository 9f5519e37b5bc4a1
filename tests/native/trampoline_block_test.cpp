#include "SFSE/patch/trampoline.h"

#include "tests/native/fake_memory.h"
#include "tests/support/log_capture.h"
#include "tests/support/throwing_report.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
	constexpr std::uint32_t kCode = FakeMemory::kExecuteRead;  // as the game's code section declares

	// A block and a row of E8 calls next to it, well within reach of each other.
	struct TrampolineBlock : testing::Test
	{
		FakeMemory memory;
		SFSE::Trampoline trampoline { "Default Trampoline", memory, memory };
		alignas(16) std::array<unsigned char, 128> block {};
		alignas(16) std::array<unsigned char, 128> second {};
		alignas(16) std::array<unsigned char, 5 * 16> code {};

		void SetUp() override
		{
			for (std::size_t at = 0; at < code.size(); at += 5) {
				code[at] = 0xE8;
			}
		}

		std::uintptr_t site(std::size_t n) { return reinterpret_cast<std::uintptr_t>(&code[5 * n]); }

		std::uintptr_t target_of(std::size_t n)
		{
			std::int32_t displacement;
			std::memcpy(&displacement, &code[5 * n + 1], 4);
			return site(n) + 5 + displacement;
		}

		std::uintptr_t block_at(std::size_t offset) { return reinterpret_cast<std::uintptr_t>(block.data()) + offset; }

		static std::uintptr_t destination(std::size_t n) { return 0x7FFA'1234'0000 + 0x100 * n; }
	};
}

TEST_F(TrampolineBlock, FreshBlockIsAllBreakpointsAndItsUseIsLoggedAtDebug)
{
	LogCapture log;
	trampoline.set_memory(block.data(), block.size(), {});
	EXPECT_TRUE(std::ranges::all_of(block, [](unsigned char byte) { return byte == 0xCC; }));
	trampoline.write_call5(site(0), destination(0), kCode);
	EXPECT_EQ(log.lines(), (std::vector<std::string> { "debug: Default Trampoline => 0B / 128B (00.00%)",
	                           "debug: Default Trampoline => 14B / 128B (10.94%)" }));
}

TEST_F(TrampolineBlock, NineDestinationsFitTheTenthEndsWithTheReport)
{
	trampoline.set_memory(block.data(), block.size(), {});
	for (std::size_t n = 0; n < 9; ++n) {
		trampoline.write_call5(site(n), destination(n), kCode);
		EXPECT_EQ(target_of(n), block_at(14 * n));
	}
	EXPECT_EQ(trampoline.allocated_size(), 126u);

	// A destination seen before takes no room, even with the block nearly full.
	trampoline.write_call5(site(9), destination(4), kCode);
	EXPECT_EQ(target_of(9), block_at(14 * 4));
	EXPECT_EQ(trampoline.allocated_size(), 126u);

	try {
		trampoline.write_call5(site(10), destination(9), kCode);
		ADD_FAILURE() << "no report";
	} catch (const FatalReport& report) {
		EXPECT_STREQ(report.what(), "Failed to handle allocation request");
	}
	EXPECT_EQ(trampoline.allocated_size(), 126u);
	EXPECT_EQ(code[5 * 10 + 1], 0) << "the site was written";
	EXPECT_EQ(block[126], 0xCC);
}

TEST_F(TrampolineBlock, NewMemoryReleasesTheOldOnceAndStartsOverWithoutStubs)
{
	std::vector<std::pair<void*, std::size_t>> deleted;
	trampoline.set_memory(block.data(), 64, [&](void* at, std::size_t size) { deleted.emplace_back(at, size); });
	trampoline.write_call5(site(0), destination(0), kCode);

	trampoline.set_memory(second.data(), second.size(), {});
	EXPECT_EQ(deleted, (std::vector<std::pair<void*, std::size_t>> { { block.data(), 64 } }));
	EXPECT_EQ(trampoline.capacity(), 128u);
	EXPECT_EQ(trampoline.allocated_size(), 0u);

	// The old block's stub is forgotten: the same destination gets one in the new block.
	trampoline.write_call5(site(1), destination(0), kCode);
	EXPECT_EQ(target_of(1), reinterpret_cast<std::uintptr_t>(second.data()));

	// The empty deleter replaced the first one: the second block is never given back.
	trampoline.release();
	trampoline.release();
	EXPECT_EQ(deleted.size(), 1u);
	EXPECT_EQ(trampoline.capacity(), 0u);
}

TEST_F(TrampolineBlock, DestructionReleasesAnOwnBlockExactlyOnce)
{
	int deletions = 0;
	{
		SFSE::Trampoline own { "Own", memory, memory };
		own.set_memory(block.data(), block.size(), [&](void*, std::size_t) { ++deletions; });
		own.release();
	}
	EXPECT_EQ(deletions, 1);
}

TEST_F(TrampolineBlock, BlockIsUsedUpToItsLastByte)
{
	trampoline.set_memory(block.data(), 28, {});
	trampoline.write_call5(site(0), destination(0), kCode);
	trampoline.write_call5(site(1), destination(1), kCode);
	EXPECT_EQ(trampoline.allocated_size(), 28u);
	EXPECT_THROW(trampoline.write_call5(site(2), destination(2), kCode), FatalReport);
}
