// The hold over the game's threads while message 0 writes the calls, watched by the
// stand-in through the plugin's imports of FlushInstructionCache and GetThreadContext.
#include "tests/wine/harness.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace
{
	using harness::Game;

	// The log's lines as "level: message".
	std::vector<std::string> log_lines(const harness::Run& run)
	{
		std::vector<std::string> lines;
		for (const auto& line : run.log_lines()) {
			lines.push_back(line.level + ": " + line.message);
		}
		return lines;
	}

	std::vector<std::string> warnings(const harness::Run& run)
	{
		std::vector<std::string> found;
		std::ranges::copy_if(
		    log_lines(run), std::back_inserter(found), [](const auto& line) { return line.starts_with("warning: "); });
		return found;
	}

	// The plugin's closing line, which counts the patched sites; empty when nothing was logged.
	std::string summary(const harness::Run& run)
	{
		const auto lines = log_lines(run);
		return lines.empty() ? std::string {} : lines.back();
	}

	harness::Run watched(std::vector<std::wstring> args)
	{
		args.push_back(L"--watch-hold");
		const auto run = Game {}.run(args);
		EXPECT_EQ(run.exit_code, 0u);
		EXPECT_TRUE(run.has("exit: normal"));
		return run;
	}

	// For runs where no thread escaped: none ran while calls were written, none stayed suspended
	// afterwards, and the summary is info, not the warning or error used when something was
	// missed.
	void expect_complete_hold(const harness::Run& run)
	{
		EXPECT_EQ(run.after("ran on while flushed: "), "none");
		EXPECT_EQ(run.after("held after the messages: "), "none");
		EXPECT_EQ(warnings(run), std::vector<std::string> {}) << run.log;
		EXPECT_EQ(summary(run), "info: 7 of 7 call sites patched") << run.log;
	}
}

TEST(ThreadHold, EverySiteWrittenIsFlushedOnce)
{
	const auto run = watched({ L"--idle=4" });
	// Each call is 5 bytes, so each site should give one flush line of its address and size=5.
	std::vector<std::string> expected;
	for (int site = 1; site <= 7; ++site) {
		expected.push_back(fmt::format("0x{} size=5", run.after(fmt::format("site {} at 0x", site))));
	}
	auto flushes = run.starting("flush: ");
	for (auto& flush : flushes) {
		flush = flush.substr(std::string_view { "flush: " }.size());
	}
	// The order of flushes is free, so both lists are sorted; a site flushed twice still fails, as
	// sorting keeps duplicates.
	std::ranges::sort(expected);
	std::ranges::sort(flushes);
	EXPECT_EQ(flushes, expected);
	expect_complete_hold(run);
}

TEST(ThreadHold, AThreadStartedOnceThreadsAreListedIsHeldAndOneThatEndedIsNoWarning)
{
	const auto run = watched({ L"--idle=50", L"--change-at-hold" });
	// Shows that the change really happened; without it the checks on the hold would pass for an
	// ordinary run.
	EXPECT_FALSE(run.after("ending thread ").empty());
	EXPECT_NE(run.after("late thread "), "0");
	expect_complete_hold(run);
}

TEST(ThreadHold, ThreadsKeptStartingAndEndingAreHeldWithoutWarnings)
{
	const auto run = watched({ L"--idle=300", L"--spawner" });
	EXPECT_FALSE(run.after("spawner thread ").empty());
	expect_complete_hold(run);
}

TEST(ThreadHold, AThreadThatCannotBeOpenedIsNamedAndTheThreadsAfterItAreHeld)
{
	const auto run = watched({ L"--denied-thread", L"--idle=20" });
	const auto denied = run.after("denied thread ");
	ASSERT_TRUE(denied.ends_with(": cannot be opened")) << denied;
	// The id is the text before the colon: 1234 from "1234: cannot be opened".
	const auto id = denied.substr(0, denied.find(':'));
	EXPECT_EQ(run.after("ran on while flushed: "), id);
	// Code 5 is access denied. The second warning is the summary itself: all sites are patched,
	// yet a thread ran on, so it is logged as a warning rather than info.
	EXPECT_EQ(warnings(run),
	    (std::vector<std::string> {
	        fmt::format("warning: OpenThread failed with code: 0x00000005 for thread {}; it ran on while calls were "
	                    "written",
	            id),
	        fmt::format("warning: 7 of 7 call sites patched, but 1 thread ran on while they were written: {}", id) }))
	    << run.log;
	EXPECT_EQ(summary(run), warnings(run).back());
}

TEST(ThreadHold, AThreadWhoseContextCannotBeReadIsHeldWithoutWarningAndResumed)
{
	// All 7 sites must still be patched: an unreadable context alone neither blocks a site nor
	// counts as a thread that ran on.
	const auto run = watched({ L"--idle=5", L"--failing-context" });
	expect_complete_hold(run);
}

TEST(ThreadHold, APatchingThreadThatAnotherThreadKeepsSuspendedIsLetGoAndSaysSo)
{
	const auto run = watched({ L"--idle=10", L"--catch-patcher" });
	EXPECT_FALSE(run.after("catcher thread ").empty());
	EXPECT_EQ(run.after("ran on while flushed: "), "none");
	EXPECT_EQ(run.after("held after the messages: "), "none");
	// Exactly one warning is due, and the time in it varies, so the text is matched with a
	// pattern; the summary stays info because every site was still patched.
	const auto seen = warnings(run);
	ASSERT_EQ(seen.size(), 1u) << run.log;
	EXPECT_TRUE(std::regex_match(seen[0],
	    std::regex { "warning: another thread kept this one suspended while it held the game's threads; it was let "
	                 "go after [0-9]+ ms" }))
	    << seen[0];
	EXPECT_EQ(summary(run), "info: 7 of 7 call sites patched") << run.log;
}

// Under Wine, GetThreadContext waits for good on a thread that was made but has not
// started; the stand-in's import of it waits until the end for one thread. The threads
// after it, one of them inside call 7, must still be read.
struct UnansweredContext
{
	const wchar_t* thread;
	bool named;  // only one that has run can be inside a call
};

class ThreadHoldUnanswered : public testing::TestWithParam<UnansweredContext>
{
};

TEST_P(ThreadHoldUnanswered, MessageZeroEndsAndOnlyAThreadThatHasRunIsNamed)
{
	// The parked thread is inside call 7, so that site is left unpatched in both variants and the
	// summary counts 6 of 7.
	const auto run =
	    watched({ L"--idle=20", L"--thread-inside=7", std::wstring { L"--unanswered-context=" } + GetParam().thread });
	const auto id = run.after("unanswered thread ");
	ASSERT_FALSE(id.empty());
	const auto parked = run.after("thread ");
	ASSERT_TRUE(parked.ends_with(" inside site 7: parked")) << parked;
	EXPECT_EQ(run.after("ran on while flushed: "), "none");
	EXPECT_EQ(run.after("held after the messages: "), "none");
	const auto stayed = fmt::format("site 7: thread {} stayed inside the call", parked.substr(0, parked.find(' ')));
	// The unstarted thread leaves no trace in the log; the error summary comes from site 7 alone.
	if (!GetParam().named) {
		EXPECT_EQ(warnings(run), std::vector<std::string> {}) << run.log;
		EXPECT_EQ(summary(run), "error: 6 of 7 call sites patched; " + stayed) << run.log;
		return;
	}
	EXPECT_EQ(warnings(run),
	    (std::vector<std::string> { fmt::format(
	        "warning: GetThreadContext failed with code: 0x00000102 for thread {}; it ran on while calls were written",
	        id) }))
	    << run.log;
	EXPECT_EQ(summary(run),
	    fmt::format(
	        "error: 6 of 7 call sites patched, but 1 thread ran on while they were written: {}; {}", id, stayed))
	    << run.log;
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadHoldUnanswered,
    testing::Values(UnansweredContext { L"unstarted", false }, UnansweredContext { L"started", true }),
    [](const auto& info) { return info.param.named ? "Started" : "Unstarted"; });
