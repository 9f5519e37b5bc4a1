#include "SFSE/trampoline.h"

#include "tests/native/fake_memory.h"
#include "tests/support/log_capture.h"
#include "tests/support/throwing_report.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <array>
#include <bit>
#include <cstring>

namespace
{
	constexpr std::uintptr_t kDestination = 0x7FFA'1234'5678;

	std::array<unsigned char, 5> bytes_at(std::uintptr_t address)
	{
		std::array<unsigned char, 5> bytes;
		std::memcpy(bytes.data(), reinterpret_cast<const void*>(address), bytes.size());
		return bytes;
	}

	struct TrampolinePatch : testing::Test
	{
		FakeMemory memory;
		SFSE::Trampoline trampoline { "Default Trampoline", memory };
		alignas(16) std::array<unsigned char, 128> block {};
		alignas(16) std::array<unsigned char, 16> code { 0x90, 0xE8, 0x10, 0x00, 0x00, 0x00, 0xC3 };

		std::uintptr_t site() { return reinterpret_cast<std::uintptr_t>(&code[1]); }
		std::uintptr_t stub() { return reinterpret_cast<std::uintptr_t>(block.data()); }

		void SetUp() override { trampoline.set_memory(block.data(), block.size(), {}); }
	};
}

TEST_F(TrampolinePatch, CallPointsAtAStubThatJumpsToTheDestination)
{
	EXPECT_EQ(trampoline.write_call5(site(), kDestination).previous, site() + 0x15);

	const std::array<unsigned char, 14> expected_stub { 0xFF, 0x25, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0xFA, 0x7F, 0,
		0 };
	EXPECT_TRUE(std::equal(expected_stub.begin(), expected_stub.end(), block.begin()));
	EXPECT_EQ(block[14], 0xCC);

	const auto displacement = static_cast<std::uint32_t>(stub() - (site() + 5));
	EXPECT_EQ(bytes_at(site()),
	    (std::array<unsigned char, 5> { 0xE8, static_cast<unsigned char>(displacement),
	        static_cast<unsigned char>(displacement >> 8), static_cast<unsigned char>(displacement >> 16),
	        static_cast<unsigned char>(displacement >> 24) }));
	EXPECT_EQ(code[0], 0x90);
	EXPECT_EQ(code[6], 0xC3);

	// Writable for the write only, then the old protection; the write flushed the instruction cache.
	ASSERT_EQ(memory.protections.size(), 2u);
	EXPECT_EQ(memory.protections[0].address, site());
	EXPECT_EQ(memory.protections[0].size, 5u);
	EXPECT_EQ(memory.protections[1].address, site());
	EXPECT_EQ(memory.protections[1].size, 5u);
	EXPECT_EQ(memory.protections[1].protection, FakeMemory::kExecuteRead);
	EXPECT_EQ(memory.flushes, (std::vector<std::uintptr_t> { site() }));
}

TEST_F(TrampolinePatch, PreviousTargetFollowsTheSignedDisplacement)
{
	code = { 0xE8, 0xF0, 0xFF, 0xFF, 0xFF };  // back 16 bytes
	EXPECT_EQ(trampoline.write_call5(reinterpret_cast<std::uintptr_t>(code.data()), kDestination).previous,
	    reinterpret_cast<std::uintptr_t>(code.data()) + 5 - 16);
}

TEST_F(TrampolinePatch, BranchTakesTheGivenOpcode)
{
	trampoline.write_5branch(site(), kDestination, 0xE9);
	EXPECT_EQ(code[1], 0xE9);
	EXPECT_EQ(bytes_at(site())[1], static_cast<unsigned char>(stub() - (site() + 5)));
}

TEST_F(TrampolinePatch, SitesWithOneDestinationShareItsStub)
{
	code = { 0xE8, 1, 2, 3, 4, 0xE8, 5, 6, 7, 8 };
	const auto first = reinterpret_cast<std::uintptr_t>(code.data());
	EXPECT_EQ(trampoline.write_call5(first, kDestination).previous, first + 5 + 0x04030201);
	EXPECT_EQ(trampoline.write_call5(first + 5, kDestination).previous, first + 10 + 0x08070605);
	EXPECT_EQ(trampoline.allocated_size(), 14u);
	std::int32_t one, two;
	std::memcpy(&one, &code[1], 4);
	std::memcpy(&two, &code[6], 4);
	EXPECT_EQ(first + 5 + one, stub());
	EXPECT_EQ(first + 10 + two, stub());
}

TEST_F(TrampolinePatch, RefusedProtectionLeavesTheSiteAndSaysSo)
{
	LogCapture log;
	memory.refuse_protection = true;
	const auto before = bytes_at(site());
	const auto write = trampoline.write_call5(site(), kDestination);
	EXPECT_EQ(write.previous, site() + 0x15);
	ASSERT_FALSE(write.written);
	EXPECT_EQ(write.written.error().message, "VirtualProtect failed with code: 0x000001E7");
	// The refusal is the one the memory made, not a copy of its text.
	EXPECT_STREQ(write.written.error().site.file_name(), "tests/native/fake_memory.h");
	EXPECT_EQ(bytes_at(site()), before);
	EXPECT_TRUE(memory.flushes.empty());
	EXPECT_EQ(log.lines().back(),
	    fmt::format("error: VirtualProtect failed with code: 0x000001E7; the call at 0x{:X} stays unpatched", site()));
}

TEST_F(TrampolinePatch, ThreadsThatRanOnAreLoggedNamedAndTheSiteIsStillPatched)
{
	memory.threads.listing_trouble = fail("NtQuerySystemInformation failed with code: 0xC0000004");
	memory.threads.troubles = { { 1204, fail("SuspendThread failed with code: 0x00000005") },
		{ 1208, fail("OpenThread failed with code: 0x00000005") }, { 1212, fail("no room was set aside") } };
	memory.threads.stopped_after_walks = 16;
	memory.threads.let_go_after = 100;
	LogCapture log;
	const SFSE::Trampoline::Call call { site(), kDestination };
	const auto writes = trampoline.write_calls5({ &call, 1 });
	EXPECT_TRUE(writes.calls.front().written);
	EXPECT_EQ(writes.calls.front().stub, stub());
	EXPECT_EQ(bytes_at(site())[1], static_cast<unsigned char>(stub() - (site() + 5)));
	EXPECT_EQ(writes.ran_on.threads, (std::vector<std::uint32_t> { 1204, 1208, 1212 }));
	EXPECT_TRUE(writes.ran_on.unlisted);
	EXPECT_EQ(writes.ran_on.stopped_after_walks, 16);
	const auto lines = log.lines();
	ASSERT_GE(lines.size(), 5u);
	EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
	    (std::vector<std::string> {
	        "warning: NtQuerySystemInformation failed with code: 0xC0000004; threads it did not list ran on while "
	        "calls were written",
	        "warning: SuspendThread failed with code: 0x00000005 for thread 1204; it ran on while calls were written",
	        "warning: OpenThread failed with code: 0x00000005 for thread 1208; it ran on while calls were written",
	        "warning: no room was set aside for thread 1212; it ran on while calls were written",
	        "warning: another thread kept this one suspended while it held the game's threads; it was let go after "
	        "100 ms" }));
}

TEST_F(TrampolinePatch, ACompleteHoldLogsNothingAboutThreads)
{
	LogCapture log;
	const SFSE::Trampoline::Call call { site(), kDestination };
	const auto writes = trampoline.write_calls5({ &call, 1 });
	EXPECT_FALSE(writes.ran_on.any());
	for (const auto& line : log.lines()) {
		EXPECT_FALSE(line.starts_with("warning:")) << line;
	}
}

TEST_F(TrampolinePatch, AThreadThatStaysInsideOneCallKeepsOnlyThatSiteUnpatched)
{
	code = { 0xE8, 1, 0, 0, 0, 0xE8, 2, 0, 0, 0, 0xE8, 3, 0, 0, 0 };
	const auto at = [&](std::size_t n) { return reinterpret_cast<std::uintptr_t>(code.data()) + 5 * n; };
	memory.thread_inside[at(1)] = 4321;
	LogCapture log;
	const SFSE::Trampoline::Call calls[] = { { at(0), kDestination }, { at(1), kDestination + 1 },
		{ at(2), kDestination } };
	const auto writes = trampoline.write_calls5(calls).calls;
	ASSERT_EQ(writes.size(), 3u);
	for (std::size_t n = 0; n < 3; ++n) {
		EXPECT_EQ(writes[n].previous, at(n) + 5 + n + 1) << n;
	}
	EXPECT_TRUE(writes[0].written);
	ASSERT_FALSE(writes[1].written);
	EXPECT_EQ(writes[1].written.error().message, "thread 4321 stayed inside the call");
	EXPECT_STREQ(writes[1].written.error().site.file_name(), "SFSE/trampoline.cpp");
	EXPECT_TRUE(writes[2].written);
	EXPECT_EQ(bytes_at(at(1)), (std::array<unsigned char, 5> { 0xE8, 2, 0, 0, 0 }));
	EXPECT_EQ(at(2) + 5 + std::bit_cast<std::int32_t>(std::array { code[11], code[12], code[13], code[14] }), stub());
	EXPECT_EQ(log.lines().back(),
	    fmt::format("error: thread 4321 stayed inside the call; the call at 0x{:X} stays unpatched", at(1)));
	// Every site's protection is given back, the refused one's too, last made writable first.
	ASSERT_EQ(memory.protections.size(), 6u);
	for (std::size_t n = 3; n < 6; ++n) {
		EXPECT_EQ(memory.protections[n].address, at(5 - n));
		EXPECT_EQ(memory.protections[n].protection, FakeMemory::kExecuteRead);
	}
}

TEST(InsideCall, OnlyTheCallsLastFourBytesAreInside)
{
	constexpr std::uintptr_t kSite = 0x1400'0103C;
	const std::pair<int, bool> cases[] = { { -1, false }, { 0, false }, { 1, true }, { 4, true }, { 5, false } };
	for (const auto& [offset, inside] : cases) {
		EXPECT_EQ(SFSE::inside_call(kSite + offset, kSite), inside) << offset;
	}
}

namespace
{
	// Readable, writable pages 2 GiB either side of a stub, the rest reserved only.
	class FarPages
	{
	public:
		static constexpr std::size_t kPage = 0x1000;
		static constexpr std::uintptr_t kReach = 0x8000'0000;

		FarPages()
		{
			span_ = mmap(nullptr, kSpan, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
			if (span_ == MAP_FAILED) {
				span_ = nullptr;
				return;
			}
			const auto start = reinterpret_cast<std::uintptr_t>(span_);
			stub_ = start + kReach + 2 * kPage;
			writable(stub_ - kReach - 2 * kPage, 3 * kPage);
			writable(stub_, kPage);
			writable(stub_ + kReach - 2 * kPage, 3 * kPage);
		}
		FarPages(const FarPages&) = delete;
		FarPages& operator=(const FarPages&) = delete;
		~FarPages()
		{
			if (span_) {
				munmap(span_, kSpan);
			}
		}

		bool ready() const { return span_ != nullptr; }
		std::uintptr_t stub() const { return stub_; }

	private:
		static constexpr std::size_t kSpan = 2 * kReach + 3 * kPage;

		static void writable(std::uintptr_t at, std::size_t size)
		{
			ASSERT_EQ(mprotect(reinterpret_cast<void*>(at), size, PROT_READ | PROT_WRITE), 0);
		}

		void* span_ = nullptr;
		std::uintptr_t stub_ = 0;
	};

	struct ReachCase
	{
		const char* what;
		std::int64_t displacement;  // stub - (site + 5)
		bool accepted;
	};

	class TrampolineReach : public testing::TestWithParam<ReachCase>
	{
	};
}

TEST_P(TrampolineReach, DisplacementMustFitASigned32BitField)
{
	const auto& c = GetParam();
	FarPages pages;
	ASSERT_TRUE(pages.ready()) << "cannot reserve 4 GiB of address space";
	FakeMemory memory;
	SFSE::Trampoline trampoline { "Default Trampoline", memory };
	trampoline.set_memory(reinterpret_cast<void*>(pages.stub()), 128, {});

	const auto site = pages.stub() - 5 - static_cast<std::uintptr_t>(c.displacement);
	const std::array<unsigned char, 5> call { 0xE8, 0, 0, 0, 0 };
	std::memcpy(reinterpret_cast<void*>(site), call.data(), call.size());
	try {
		trampoline.write_call5(site, kDestination);
		EXPECT_TRUE(c.accepted) << "no report";
		const auto d = static_cast<std::uint32_t>(c.displacement);
		EXPECT_EQ(bytes_at(site),
		    (std::array<unsigned char, 5> { 0xE8, static_cast<unsigned char>(d), static_cast<unsigned char>(d >> 8),
		        static_cast<unsigned char>(d >> 16), static_cast<unsigned char>(d >> 24) }));
	} catch (const FatalReport& report) {
		EXPECT_FALSE(c.accepted);
		EXPECT_STREQ(report.what(), "displacement is out of range");
		EXPECT_EQ(bytes_at(site), call);
	}
}

INSTANTIATE_TEST_SUITE_P(Edges, TrampolineReach,
    testing::Values(ReachCase { "Lowest", -0x8000'0000ll, true }, ReachCase { "Highest", 0x7FFF'FFFFll, true },
        ReachCase { "OneBelowLowest", -0x8000'0001ll, false }, ReachCase { "OneAboveHighest", 0x8000'0000ll, false }),
    [](const auto& info) { return std::string { info.param.what }; });
