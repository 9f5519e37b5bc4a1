// Where load takes the default trampoline's block from, seen from the stand-in host.
#include "tests/wine/harness.h"

#include <gtest/gtest.h>

namespace
{
	using harness::Game;

	void expect_loaded_without_report(const harness::Run& run)
	{
		EXPECT_EQ(run.exit_code, 0u);
		EXPECT_TRUE(run.boxes.empty());
		EXPECT_TRUE(run.has("load: returned true"));
		EXPECT_TRUE(run.has("exit: normal"));
	}
}

TEST(TrampolineInStandIn, LoadTakesTheHostsBranchPoolWhenItHasRoom)
{
	const auto run = Game {}.run();
	const auto block = run.after("pool block: ");
	ASSERT_FALSE(block.empty());
	EXPECT_EQ(run.starting("pool: "),
	    (std::vector<std::string> { "pool: handle=1 size=128 -> " + block.substr(0, block.find(' ')) }));
	expect_loaded_without_report(run);
}

TEST(TrampolineInStandIn, WithoutThePoolLoadMakesABlockOfItsOwn)
{
	const auto empty = Game {}.run({ L"--pool=empty" });
	EXPECT_EQ(empty.starting("pool: "), (std::vector<std::string> { "pool: handle=1 size=128 -> null" }));
	expect_loaded_without_report(empty);

	const auto missing = Game {}.run({ L"--missing=2" });
	EXPECT_TRUE(missing.starting("pool: ").empty());
	expect_loaded_without_report(missing);
}
