/*
 * Appends one line per event to the progress file, a kind followed by its text, such as "start
 * Suite.Name". open_from_environment sets the one handle that the listener's callbacks and note
 * share, and until it succeeds their lines are dropped.
 */
#include "tests/wine/case_progress.h"

#include <windows.h>

#include <string>

namespace case_progress
{
	namespace
	{
		HANDLE file = INVALID_HANDLE_VALUE;

		void write_line(std::string_view kind, std::string_view text)
		{
			if (file == INVALID_HANDLE_VALUE) {
				return;
			}
			const auto line = std::string { kind } + " " + std::string { text } + "\n";
			DWORD written = 0;
			// Goes to the system without a buffer in this process, so a crash right afterwards
			// does not lose the line.
			WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
		}

		std::string full_name(const testing::TestInfo& info)
		{
			return std::string { info.test_suite_name() } + "." + info.name();
		}
	}

	bool open_from_environment()
	{
		wchar_t path[MAX_PATH] {};
		const DWORD length = GetEnvironmentVariableW(kVariable, path, MAX_PATH);
		// 0 means unset or empty. A length of MAX_PATH or more means the path did not fit.
		if (length == 0 || length >= MAX_PATH) {
			return false;
		}
		// Append access puts each write at the end, and the sharing flags let others read
		// meanwhile.
		file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
		    FILE_ATTRIBUTE_NORMAL, nullptr);
		return file != INVALID_HANDLE_VALUE;
	}

	void note(std::string_view text)
	{
		write_line("note", text);
	}

	void Listener::OnTestIterationStart(const testing::UnitTest& tests, int)
	{
		write_line("iteration", "");
		for (int s = 0; s < tests.total_test_suite_count(); ++s) {
			const auto* suite = tests.GetTestSuite(s);
			for (int t = 0; t < suite->total_test_count(); ++t) {
				if (suite->GetTestInfo(t)->should_run()) {
					write_line("plan", full_name(*suite->GetTestInfo(t)));
				}
			}
		}
	}

	void Listener::OnTestStart(const testing::TestInfo& info)
	{
		write_line("start", full_name(info));
	}

	void Listener::OnTestEnd(const testing::TestInfo& info)
	{
		write_line("end", full_name(info));
	}
}
