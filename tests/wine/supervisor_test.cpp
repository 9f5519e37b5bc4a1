#include "tests/wine/case_progress.h"
#include "tests/wine/harness.h"
#include "tests/wine/process_start.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The cases a supervised run of this program stops in; disabled, so only the test below runs them.
TEST(StoppingProgram, DISABLED_1Passes) {}
TEST(StoppingProgram, DISABLED_2Aborts)
{
	std::abort();
}
TEST(StoppingProgram, DISABLED_2ExitsWithZero)
{
	std::_Exit(0);
}
TEST(StoppingProgram, DISABLED_2IsTerminated)
{
	TerminateProcess(GetCurrentProcess(), 0xC0000409);
}
TEST(StoppingProgram, DISABLED_3NeverRuns) {}

namespace
{
	struct Stopped
	{
		DWORD exit_code = 0;
		std::string output;
	};

	// This program, supervised as ctest runs it, with only the passing case, the stopping one and the one after.
	Stopped run_stopping(const std::string& stopping_case)
	{
		const auto output_path = harness::bin_dir().parent_path() / "stopping-program.txt";
		SECURITY_ATTRIBUTES inheritable { sizeof inheritable, nullptr, TRUE };
		const HANDLE output = CreateFileW(output_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
		    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
		EXPECT_NE(output, INVALID_HANDLE_VALUE);
		const auto filter = "StoppingProgram.DISABLED_1Passes:StoppingProgram." + stopping_case +
		                    ":StoppingProgram.DISABLED_3NeverRuns";
		const std::wstring command = L"wine_tests.exe --gtest_also_run_disabled_tests --gtest_filter=" +
		                             std::wstring { filter.begin(), filter.end() };
		// Not this run's cases process, and no results file of its own.
		SetEnvironmentVariableW(case_progress::kVariable, nullptr);
		wchar_t results[MAX_PATH] {};
		const bool had_results = GetEnvironmentVariableW(L"GTEST_OUTPUT", results, MAX_PATH) > 0;
		SetEnvironmentVariableW(L"GTEST_OUTPUT", nullptr);
		const HANDLE process = harness::start_process(harness::bin_dir() / "wine_tests.exe", command, {}, true, output);
		Stopped stopped;
		if (process) {
			WaitForSingleObject(process, 60000);
			GetExitCodeProcess(process, &stopped.exit_code);
			CloseHandle(process);
		} else {
			ADD_FAILURE() << "cannot start wine_tests.exe: error " << GetLastError();
		}
		CloseHandle(output);
		if (had_results) {
			SetEnvironmentVariableW(L"GTEST_OUTPUT", results);
		}
		// The C runtime writes its line ends as \r\n to a file.
		stopped.output = harness::read_file(output_path);
		std::erase(stopped.output, '\r');
		return stopped;
	}
}

TEST(Supervisor, AStoppedProgramNamesItsCodeItsLastCaseAndTheCasesThatNeverRan)
{
	const struct
	{
		const char* stopping_case;
		const char* code;
	} cases[] = {
		{ "DISABLED_2Aborts", "exit code 3" },
		{ "DISABLED_2ExitsWithZero", "exit code 0" },
		{ "DISABLED_2IsTerminated", "exception code 0xC0000409" },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.stopping_case);
		const auto stopped = run_stopping(c.stopping_case);
		EXPECT_EQ(stopped.exit_code, 1u);
		EXPECT_NE(
		    stopped.output.find(std::string { "wine_tests.exe stopped with " } + c.code + " during StoppingProgram." +
		                        c.stopping_case + "; 1 of 3 cases never ran:\n  StoppingProgram.DISABLED_3NeverRuns\n"),
		    std::string::npos)
		    << stopped.output;
	}
}

TEST(Supervisor, AProgramWhoseCasesAllRanSaysNothingMore)
{
	const auto passed = run_stopping("DISABLED_3NeverRuns");
	EXPECT_EQ(passed.exit_code, 0u);
	EXPECT_EQ(passed.output.find("stopped"), std::string::npos) << passed.output;
}
