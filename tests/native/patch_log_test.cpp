#include "Plugin/src/patch_log.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
	using SFSE::Trampoline;

	constexpr CallSites kSites { { { 1, 10, 0 }, { 2, 20, 0 }, { 3, 30, 0 }, { 4, 40, 0 }, { 5, 50, 0 }, { 6, 60, 0 },
		{ 7, 70, 0 } } };

	// Seven calls from 0x1000, 0x1100, ... to 0xA000, 0xA100, ..., each through its stub at 0x5000, 0x5010, ...
	std::vector<Trampoline::Call> calls()
	{
		std::vector<Trampoline::Call> calls;
		for (std::uintptr_t i = 0; i < kSites.size(); ++i) {
			calls.push_back({ 0x1000 + 0x100 * i, 0xA000 + 0x100 * i });
		}
		return calls;
	}

	std::vector<Trampoline::CallWrite> written()
	{
		std::vector<Trampoline::CallWrite> writes;
		for (std::uintptr_t i = 0; i < kSites.size(); ++i) {
			writes.push_back({ { 0x5000 + 0x10 * i, {} }, 0x2000 + 0x100 * i });
		}
		return writes;
	}
}

TEST(PatchLog, EveryPatchedSiteAndTheCountAtLevelInfo)
{
	const LogCapture log;
	LogPatches(kSites, calls(), written());
	const auto lines = log.lines();
	ASSERT_EQ(lines.size(), 8u);
	EXPECT_EQ(lines[0], "info: site 1 (1+10) at 0x1000: call 0x2000 -> stub 0x5000 -> 0xA000");
	EXPECT_EQ(lines[6], "info: site 7 (7+70) at 0x1600: call 0x2600 -> stub 0x5060 -> 0xA600");
	EXPECT_EQ(lines[7], "info: 7 of 7 call sites patched");
}

TEST(PatchLog, FewerThanSevenIsAnErrorLineThatSaysWhyEachSiteKeptItsBytes)
{
	auto writes = written();
	writes[2].written = fail("VirtualProtect failed with code: 0x5; the call at 0x1200 stays unpatched");
	writes[5].written = fail("VirtualProtect failed with code: 0x5; the call at 0x1500 stays unpatched");
	const LogCapture log;
	LogPatches(kSites, calls(), writes);
	const auto lines = log.lines();
	ASSERT_EQ(lines.size(), 6u);
	EXPECT_EQ(lines[2], "info: site 4 (4+40) at 0x1300: call 0x2300 -> stub 0x5030 -> 0xA300");
	EXPECT_EQ(lines[5], "error: 5 of 7 call sites patched; site 3: VirtualProtect failed with code: 0x5; the call at "
	                    "0x1200 stays unpatched; site 6: VirtualProtect failed with code: 0x5; the call at 0x1500 "
	                    "stays unpatched");
}
