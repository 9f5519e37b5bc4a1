// Where load takes the default trampoline's block from, seen from the stand-in host.
#include "tests/wine/harness.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <regex>

namespace
{
	using harness::Game;

	harness::Run run_patched(const std::vector<std::wstring>& args)
	{
		auto with_unload = args;
		with_unload.push_back(L"--unload");
		return Game {}.run(with_unload);
	}

	void expect_loaded_without_report(const harness::Run& run)
	{
		EXPECT_EQ(run.exit_code, 0u);
		EXPECT_TRUE(run.boxes.empty());
		EXPECT_TRUE(run.has("load: returned true"));
		EXPECT_TRUE(run.has("exit: normal"));
	}

	// The stub addresses the seven sites call after the patch.
	std::vector<std::uint64_t> stubs(const harness::Run& run)
	{
		std::vector<std::uint64_t> targets;
		const std::regex target { R"(target=0x([0-9A-F]+) stub-destination=)" };
		for (int site = 1; site <= 7; ++site) {
			const auto line = run.after("site " + std::to_string(site) + " after call: ");
			std::smatch match;
			EXPECT_TRUE(std::regex_search(line, match, target)) << line;
			targets.push_back(match.empty() ? 0 : std::stoull(match[1], nullptr, 16));
		}
		return targets;
	}
}

TEST(TrampolineInStandIn, StubsLieInTheHostsBranchPoolWhichThePluginNeverFrees)
{
	const auto run = run_patched({});
	expect_loaded_without_report(run);
	const auto block_text = run.after("pool block: ");
	ASSERT_FALSE(block_text.empty());
	const auto block = std::stoull(block_text, nullptr, 16);
	EXPECT_EQ(
	    run.starting("pool: "), (std::vector<std::string> { fmt::format("pool: handle=1 size=128 -> 0x{:X}", block) }));
	for (const auto stub : stubs(run)) {
		EXPECT_GE(stub, block);
		EXPECT_LE(stub + 14, block + 128);
	}
	EXPECT_TRUE(run.has(fmt::format("after unload: stub region=0x{:X} state=committed", block)));
}

TEST(TrampolineInStandIn, WithoutThePoolTheStubsLieInABlockOfItsOwnReleasedAtUnload)
{
	for (const auto* host : { L"--pool=empty", L"--missing=2" }) {
		const auto run = run_patched({ host });
		expect_loaded_without_report(run);
		EXPECT_EQ(run.starting("pool: ").size(), std::wstring_view { host } == L"--pool=empty" ? 1u : 0u);
		// A site's rel32 reaches its stub, so the block is within 2 GiB of the game's code.
		const auto own = stubs(run);
		EXPECT_EQ(own.front() % 0x10000, 0u) << "the block starts at an allocation granule";
		const auto state = run.after("after unload: stub region=");
		EXPECT_TRUE(state.ends_with(" state=free")) << state;
	}
}
