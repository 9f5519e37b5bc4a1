#include "tests/wine/case_progress.h"
#include "tests/wine/process_start.h"
#include "tests/wine/quiet_output.h"
#include "tests/wine/supervisor.h"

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
	if (!case_progress::open_from_environment()) {
		return supervisor::run_cases_in_child();
	}
	harness::retry_death_test_starts();
	auto& listeners = testing::UnitTest::GetInstance()->listeners();
	listeners.Append(new case_progress::Listener);  // owned by gtest from here
	auto* quiet = new QuietOutput;
	listeners.Append(quiet);
	const int result = RUN_ALL_TESTS();
	quiet->finish();
	return result;
}
