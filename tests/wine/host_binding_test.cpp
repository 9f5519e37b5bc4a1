#include "tests/wine/harness.h"

#include <gtest/gtest.h>

namespace
{
	using harness::Game;
	using Lines = std::vector<std::string>;

	// What the plugin asked of the host, in order.
	Lines host_calls(const harness::Run& run)
	{
		return run.starting({ "handle:", "query:", "listener:" });
	}

	const Lines kBinding = {
		"handle: 1",
		"query: handle=1 id=1 -> record",
		"query: handle=1 id=2 -> record",
		"query: handle=1 id=3 -> record",
		"query: handle=1 id=4 -> record",
	};

	Lines with(Lines lines, const std::string& line)
	{
		lines.push_back(line);
		return lines;
	}
}

TEST(HostBinding, PreloadTakesTheHandleAndFourRecordsAndLoadRegistersTheListener)
{
	const auto run = Game {}.run();
	EXPECT_EQ(host_calls(run), with(kBinding, "listener: handle=1 sender=SFSE -> accepted"));
	EXPECT_TRUE(run.has("message: type=0 to handle=1"));
	EXPECT_TRUE(run.has("exit: normal"));
	EXPECT_EQ(run.exit_code, 0u);
}

TEST(HostBinding, ANullLoadInterfaceEndsTheGameBeforeAnyLogExists)
{
	const auto run = Game {}.run({ L"--null-load-interface" });
	EXPECT_EQ(run.exit_code, 1u);
	ASSERT_EQ(run.boxes.size(), 1u);
	EXPECT_EQ(run.boxes[0].caption, "Vantrel.dll");
	EXPECT_TRUE(run.boxes[0].body.ends_with("): interface is null")) << run.boxes[0].body;
	EXPECT_TRUE(host_calls(run).empty());
	EXPECT_FALSE(run.has("preload: returned"));
	EXPECT_FALSE(harness::fs::exists(harness::log_file()));
}

TEST(HostBinding, RecordsOfAnyVersionAreStoredAndUsed)
{
	for (const auto* version : { L"--version=1:2", L"--version=3:3", L"--version=3:0", L"--version=2:5" }) {
		SCOPED_TRACE(harness::fs::path { version }.string());
		const auto run = Game {}.run({ version });
		EXPECT_EQ(host_calls(run), with(kBinding, "listener: handle=1 sender=SFSE -> accepted"));
		EXPECT_TRUE(run.has("message: type=0 to handle=1"));
		EXPECT_EQ(run.exit_code, 0u);
	}
}

TEST(HostBinding, AHostWithoutInterfacesStillRunsWithoutListener)
{
	const auto run = Game {}.run({ L"--missing=1,2,3,4" });
	EXPECT_EQ(host_calls(run), (Lines { "handle: 1", "query: handle=1 id=1 -> null", "query: handle=1 id=2 -> null",
	                               "query: handle=1 id=3 -> null", "query: handle=1 id=4 -> null" }));
	EXPECT_TRUE(run.starting("message:").empty());
	EXPECT_TRUE(run.has("load: returned true"));
	EXPECT_TRUE(run.has("exit: normal"));
	EXPECT_EQ(run.exit_code, 0u);
}

TEST(HostBinding, ARefusedListenerLeavesTheGameRunningWithoutMessages)
{
	const auto run = Game {}.run({ L"--refuse-listener" });
	EXPECT_EQ(host_calls(run), with(kBinding, "listener: handle=1 sender=SFSE -> refused"));
	EXPECT_TRUE(run.starting("message:").empty());
	EXPECT_TRUE(run.has("load: returned true"));
	EXPECT_EQ(run.exit_code, 0u);
}

TEST(HostBinding, ASecondPreloadKeepsTheFirstHandleAndRecords)
{
	const auto run = Game {}.run({ L"--preload-twice" });
	EXPECT_EQ(run.starting("preload: returned").size(), 2u);
	// The second load interface is never asked; the listener goes in under the first handle.
	EXPECT_EQ(host_calls(run), with(kBinding, "listener: handle=1 sender=SFSE -> accepted"));
	EXPECT_EQ(run.exit_code, 0u);
}
