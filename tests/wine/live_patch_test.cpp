// Message 0 rewrites the calls while game threads run them: the stand-in makes
// threads meet the breakpoints at the plugin's serialisations, keeps one there
// past message 0, keeps another suspended across it, records the plugin's
// serialisations, puts a handler of its own ahead in the list, refuses what the
// plugin asks of the system, and sets breakpoints of its own afterwards.
#include "tests/wine/harness.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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

TEST(LivePatch, EachStepFlushesThenTakesAccessFromAPageOfItsOwnThatItWroteFirst)
{
	// With the system's own FlushProcessWriteBuffers, which under Wine 8 does nothing.
	const auto run = Game {}.run({ L"--record-serialisations" });
	expect_every_site_patched(run);
	std::vector<std::string> expected;
	for (const char* sites : { "int3 and the old displacements", "int3 and the new displacements", "the new calls" }) {
		for (const char* call : { "FlushProcessWriteBuffers", "its page made PAGE_READWRITE",
		         "its page made PAGE_NOACCESS after a store to it" }) {
			expected.push_back(fmt::format("plugin's serialisation: {}; sites: {}", call, sites));
		}
	}
	EXPECT_EQ(run.starting("plugin's serialisation: "), expected);
}

TEST(LivePatch, TheBreakpointMeetingAndTheSerialisationRecordShareTheOneSlot)
{
	// Both wrap the plugin's FlushProcessWriteBuffers: neither may take the other's place.
	const auto run = Game {}.run({ L"--meet-breakpoints", L"--record-serialisations" });
	expect_every_site_patched(run);
	EXPECT_EQ(run.after("serialisations: "), "3");
	EXPECT_EQ(run.after("window 1: "), "8 of 8 threads met the breakpoint");
	EXPECT_EQ(run.after("window 2: "), "7 of 7 threads met the breakpoint");
	EXPECT_EQ(run.starting("plugin's serialisation: ").size(), 9u) << run.log;
}

TEST(LivePatch, AHandlerAddedBeforeVantrelsGetsNoThreadThatWaitsForTheWrite)
{
	// It takes every breakpoint for its own, as if Vantrel's came after it.
	const auto run = Game {}.run({ L"--meet-breakpoints", L"--own-handler-first" });
	expect_every_site_patched(run);
	EXPECT_EQ(run.starting("plugin's exception handler: "),
	    std::vector<std::string> { "plugin's exception handler: first=1" });
	EXPECT_EQ(run.after("window 1: "), "8 of 8 threads met the breakpoint");
	EXPECT_EQ(run.after("window 2: "), "7 of 7 threads met the breakpoint");
	EXPECT_EQ(run.after("own first handler: "), "0 breakpoints at the sites");
	EXPECT_EQ(run.after("window calls: "), "14 of 14 redirected");
	EXPECT_EQ(run.after("late thread at site 1: "), "met the breakpoint, call redirected");
}

TEST(LivePatch, ARefusedSiteIsLeftAsItWasAndABreakpointSetThereLaterIsPassedOn)
{
	struct Case
	{
		const wchar_t* refusal;
		std::set<int> refused;
		const char* reason;
	};
	const std::set<int> all { 1, 2, 3, 4, 5, 6, 7 };
	for (const auto& c : { Case { L"--refuse-protection=1", { 1 }, "VirtualProtect failed with code: 0x00000005" },
	         Case { L"--refuse-protection=6", { 6 }, "VirtualProtect failed with code: 0x00000005" },
	         Case { L"--refuse-handler", all, "AddVectoredExceptionHandler failed with code: 0x00000008" },
	         Case { L"--reprotect-site=7", { 7 }, "A store into the game's code failed with code: 0xC0000005" } }) {
		SCOPED_TRACE(harness::fs::path { c.refusal });
		const int foreign = *c.refused.begin();
		const auto run = Game {}.run({ c.refusal, L"--foreign-breakpoints=" + std::to_wstring(foreign) });
		EXPECT_EQ(run.exit_code, 0u);
		auto expected = fmt::format("error: {} of 7 call sites patched", 7 - c.refused.size());
		for (const int site : c.refused) {
			expected += fmt::format("; site {}: {}", site, c.reason);
		}
		EXPECT_EQ(summary(run), expected) << run.log;
		for (const int site : all) {
			const auto before = run.after(fmt::format("site {} before call: ", site));
			const auto after = run.after(fmt::format("site {} after call: ", site));
			EXPECT_FALSE(before.empty());
			EXPECT_EQ(before == after, c.refused.contains(site)) << "site " << site << ": " << after;
		}
		EXPECT_EQ(run.after(fmt::format("foreign breakpoint at site {}: ", foreign)),
		    "its own handler got it, call original");
	}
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
