#include "Plugin/src/patch_summary.h"

#include <gtest/gtest.h>

namespace
{
	using Level = PatchSummary::Level;

	struct SummaryCase
	{
		const char* what;
		std::size_t patched;
		SFSE::Trampoline::RanOn ran_on;
		std::string refusals;
		Level level;
		std::string text;
	};

	class PatchSummaryLine : public testing::TestWithParam<SummaryCase>
	{
	};
}

TEST_P(PatchSummaryLine, SaysWhatTheHoldAndTheSitesLeftOpen)
{
	const auto& c = GetParam();
	const auto summary = SummarisePatches(c.patched, 7, c.ran_on, c.refusals);
	EXPECT_EQ(summary.text, c.text);
	EXPECT_EQ(summary.level, c.level);
}

INSTANTIATE_TEST_SUITE_P(Cases, PatchSummaryLine,
    testing::Values(SummaryCase { "CompleteHold", 7, {}, "", Level::kInfo, "7 of 7 call sites patched" },
        SummaryCase { "OneThreadRanOn", 7, { { 1240 } }, "", Level::kWarning,
            "7 of 7 call sites patched, but 1 thread ran on while they were written: 1240" },
        SummaryCase { "TwoThreadsRanOn", 7, { { 1234, 1240 } }, "", Level::kWarning,
            "7 of 7 call sites patched, but 2 threads ran on while they were written: 1234, 1240" },
        SummaryCase { "Unlisted", 7, { {}, true }, "", Level::kWarning,
            "7 of 7 call sites patched, but threads that could not be listed ran on while they were written" },
        SummaryCase { "StoppedAtTheBound", 7, { {}, false, 16 }, "", Level::kWarning,
            "7 of 7 call sites patched, but the hold stopped after 16 walks" },
        SummaryCase { "ThreadsAndTheBound", 7, { { 1234, 1240 }, false, 16 }, "", Level::kWarning,
            "7 of 7 call sites patched, but 2 threads ran on while they were written: 1234, 1240; the hold stopped "
            "after 16 walks" },
        SummaryCase { "RefusalsComeLast", 6, { { 1240 } }, "; site 3: thread 4321 stayed inside the call",
            Level::kError,
            "6 of 7 call sites patched, but 1 thread ran on while they were written: 1240; site 3: thread 4321 "
            "stayed inside the call" },
        SummaryCase { "RefusalsAlone", 6, {}, "; site 3: thread 4321 stayed inside the call", Level::kError,
            "6 of 7 call sites patched; site 3: thread 4321 stayed inside the call" }),
    [](const auto& info) { return std::string { info.param.what }; });
