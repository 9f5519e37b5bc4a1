// The stand-in host treats a plugin as the real host does: a false answer from
// preload, or a fault in preload or load, unloads it, and the game goes on.
#include "tests/wine/harness.h"

#include <gtest/gtest.h>

namespace
{
	using harness::Game;
	using Lines = std::vector<std::string>;

	// What the host did with the plugin, in order.
	Lines host_verdict(const harness::Run& run)
	{
		return run.starting({ "preload:", "load:", "plugin: ", "pool: " });
	}
}

TEST(StandInHost, APluginThatAnswersFalseOrFaultsIsUnloadedAndTheGameGoesOn)
{
	constexpr auto kFatal = "plugin: disabled, fatal error occurred while loading plugin";
	struct Case
	{
		const wchar_t* probe;
		Lines verdict;
	};
	const Case cases[] = {
		{ L"probe_answers_false.dll",
		    { "plugin: loaded probe_answers_false.dll", "preload: returned", "preload: answered 0x00",
		        "plugin: reported as incompatible during load", "plugin: unloaded" } },
		{ L"probe_faults_in_preload.dll",
		    { "plugin: loaded probe_faults_in_preload.dll", "preload: fault 0xC0000005", kFatal, "plugin: unloaded" } },
		// The real host's assertion in its pool: an illegal instruction inside the plugin's load.
		{ L"probe_asks_too_much.dll",
		    { "plugin: loaded probe_asks_too_much.dll", "preload: returned", "preload: answered 0x01",
		        "pool: handle=1 size=65537 -> no room (65536 bytes left)", "load: fault 0xC000001D", kFatal,
		        "plugin: unloaded" } },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(harness::fs::path { c.probe }.string());
		const auto run = Game {}.run({ L"--plugin=" + (harness::bin_dir() / c.probe).wstring() });
		EXPECT_EQ(host_verdict(run), c.verdict);
		EXPECT_FALSE(run.after("site 7 after: ").empty());
		EXPECT_TRUE(run.has("exit: normal"));
		EXPECT_EQ(run.exit_code, 0u);
	}
}
