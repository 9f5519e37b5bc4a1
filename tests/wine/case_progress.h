#pragma once
// The cases' process writes down the cases it will run, and each case as it
// starts and ends, straight to a file, so that what it did survives however it
// stops. The supervisor (supervisor.h) names the file in an environment variable;
// scripts/test.sh reads it too, for a line as each test suite is done.
#include <gtest/gtest.h>

#include <string_view>

namespace case_progress
{
	inline constexpr wchar_t kVariable[] = L"VANTREL_CASE_PROGRESS";

	class Listener : public testing::EmptyTestEventListener
	{
	public:
		void OnTestIterationStart(const testing::UnitTest& tests, int iteration) override;
		void OnTestStart(const testing::TestInfo& info) override;
		void OnTestEnd(const testing::TestInfo& info) override;
	};

	// Opens the file the variable names; false when it names none, which is no supervised run.
	bool open_from_environment();

	// A line for the supervisor to show if the process stops: what went wrong where nobody would see it.
	void note(std::string_view text);
}
