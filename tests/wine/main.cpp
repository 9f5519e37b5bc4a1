#include "tests/wine/quiet_output.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
	// A death test's child writes to the pipe its parent reads: leave its output alone.
	bool death_test_child = false;
	for (int i = 1; i < argc; ++i) {
		death_test_child |= std::strstr(argv[i], "internal_run_death_test") != nullptr;
	}
	testing::InitGoogleTest(&argc, argv);
	if (death_test_child) {
		return RUN_ALL_TESTS();
	}
	auto* quiet = new QuietOutput;
	testing::UnitTest::GetInstance()->listeners().Append(quiet);  // owned by gtest from here
	const int result = RUN_ALL_TESTS();
	quiet->finish();
	return result;
}
