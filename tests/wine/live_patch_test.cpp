// Message 0 rewrites the calls while game threads run them: the stand-in makes
// threads meet the breakpoints at the plugin's serialisations, keeps one there
// past message 0, keeps another suspended across it, and sets breakpoints of its
// own afterwards.
#include "tests/wine/harness.h"

#include <gtest/gtest.h>

namespace
{
	using harness::Game;

	std::string summary(const harness::Run& run)
	{
		const auto lines = run.log_lines();
		return lines.empty() ? std::string {} : lines.back().level + ": " + lines.back().message;
	}

	void expect_every_site_patched(const harness::Run& run)
	{
		EXPECT_EQ(run.exit_code, 0u);
		EXPECT_TRUE(run.has("exit: normal"));
		EXPECT_EQ(summary(run), "info: 7 of 7 call sites patched") << run.log;
	}
}

TEST(LivePatch, ThreadsThatMeetTheBreakpointsRunThePatchedCallsEvenWhenTheyArriveLate)
{
	const auto run = Game {}.run({ L"--meet-breakpoints" });
	expect_every_site_patched(run);
	EXPECT_EQ(run.after("serialisations: "), "3");
	// Behind the breakpoints, first before the displacements are written and then after.
	EXPECT_EQ(run.after("window 1: "), "8 of 8 threads met the breakpoint");
	EXPECT_EQ(run.after("window 2: "), "7 of 7 threads met the breakpoint");
	EXPECT_EQ(run.after("window calls: "), "14 of 14 redirected") << ::testing::PrintToString(run.transcript);
	EXPECT_EQ(run.after("late thread at site 1: "), "met the breakpoint, call redirected");
}

TEST(LivePatch, BreakpointsThatAreNotVantrelsReachTheirOwnHandlers)
{
	const auto run = Game {}.run({ L"--foreign-breakpoints" });
	expect_every_site_patched(run);
	EXPECT_EQ(run.after("foreign breakpoint in the stand-in: "), "its own handler got it");
	EXPECT_EQ(run.after("foreign breakpoint at site 1: "), "its own handler got it, call redirected");
}

TEST(LivePatch, MessageZeroWaitsForNoThread)
{
	const auto run = Game {}.run({ L"--suspended-thread", L"--hammer=4" });
	expect_every_site_patched(run);
	EXPECT_EQ(run.after("suspended thread: "), "still suspended after message 0");
	const auto calls = run.after("suspended thread's calls: ");
	EXPECT_TRUE(calls.ends_with(" wrong=0")) << calls;
	EXPECT_EQ(calls.find("redirected=0 "), std::string::npos) << calls;
	EXPECT_TRUE(run.after("hammer: ").ends_with(" bad=0")) << run.after("hammer: ");
}
