// The call patch while other threads run through the call: switched back and
// forth between two destinations, each call must reach one of them, wherever
// the call's displacement lies against a cache line.
#include "SFSE/patch/code_writer_windows.h"
#include "tests/support/toggled_call.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	constexpr int kCallers = 4;
	constexpr int kToggles = 4000;

	class PatchToggle : public testing::TestWithParam<int>
	{
	};
}

TEST_P(PatchToggle, EveryCallReachesOneOfTheTwoDestinations)
{
	// With the system's own FlushProcessWriteBuffers, which under Wine 8 does nothing.
	SFSE::WindowsCodeWriter code;
	const auto counts = toggled_call::toggle(code, GetParam(), kCallers, kToggles);
	// The figures, for a run with --gtest_output=xml.
	RecordProperty("calls", std::to_string(counts.calls));
	RecordProperty("wrong", std::to_string(counts.torn));
	RecordProperty("faults", std::to_string(counts.faults));
	RecordProperty("breakpoints", std::to_string(counts.breakpoints));
	EXPECT_GT(counts.calls, 0u);
	EXPECT_EQ(counts.torn, 0u) << counts.calls << " calls";
	EXPECT_EQ(counts.faults, 0u) << counts.calls << " calls";
}

// 62: one displacement byte before the line, three after it. 16: all four in one line.
INSTANTIATE_TEST_SUITE_P(SiteAlignment, PatchToggle, testing::Values(62, 16),
    [](const auto& info) { return "At" + std::to_string(info.param) + "Mod64"; });
