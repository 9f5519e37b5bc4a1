// Where load takes the default trampoline's block from, seen from the stand-in host: never its branch pool.
#include "tests/wine/harness.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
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

	std::uint64_t site_address(const harness::Run& run, int site)
	{
		return std::stoull(run.after(fmt::format("site {} at 0x", site)), nullptr, 16);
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

TEST(TrampolineInStandIn, StubsLieInABlockOfItsOwnWithinReachOfEverySiteReleasedAtUnload)
{
	// With and without a trampoline interface, and with the pool all but taken by an earlier plugin.
	for (const auto& host : { std::vector<std::wstring> {}, std::vector<std::wstring> { L"--missing=2" },
	         std::vector<std::wstring> { L"--pool-left=64" } }) {
		SCOPED_TRACE(host.empty() ? "" : harness::fs::path { host.front() }.string());
		const auto run = run_patched(host);
		expect_loaded_without_report(run);
		const auto pool = std::stoull(run.after("pool block: "), nullptr, 16);
		// The earlier plugin's share is the only one asked for.
		const auto expected_pool_calls =
		    host.empty() || host.front() != L"--pool-left=64"
		        ? std::vector<std::string> {}
		        : std::vector<std::string> { fmt::format("pool: handle=0 size=65472 -> 0x{:X}", pool) };
		EXPECT_EQ(run.starting("pool: "), expected_pool_calls);

		const auto own = stubs(run);
		const auto block = *std::ranges::min_element(own);
		EXPECT_EQ(block % 0x10000, 0u) << "the block starts at an allocation granule";
		for (const auto stub : own) {
			EXPECT_LE(stub + 14, block + 128);
			EXPECT_TRUE(stub + 14 <= pool || stub >= pool + 0x10000) << "stub in the host's pool";
			for (int site = 1; site <= 7; ++site) {
				const auto next = static_cast<std::int64_t>(site_address(run, site) + 5);
				const auto distance = static_cast<std::int64_t>(stub) - next;
				EXPECT_TRUE(distance >= INT32_MIN && distance <= INT32_MAX) << "site " << site;
			}
		}
		const auto state = run.after("after unload: stub region=");
		EXPECT_TRUE(state.ends_with(" state=free")) << state;
	}
}
