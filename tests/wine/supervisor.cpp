/*
 * Runs the program's cases in a child process and, once that has ended, explains an early stop on
 * stderr. The two share a progress file whose path travels in an environment variable: the child's
 * run leaves lines there, read_progress turns them into a Progress, and report weighs that against
 * the exit code. The order matters: the old file goes and the variable is set before the child
 * starts, and the file is read only after the child has ended.
 */
#include "tests/wine/supervisor.h"

#include "tests/wine/case_progress.h"
#include "tests/wine/harness.h"
#include "tests/wine/process_start.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace supervisor
{
	namespace
	{
		struct Progress
		{
			std::vector<std::string> planned;
			std::set<std::string> started;
			std::string last_started;
			// False while a case is running, so a stop can be placed during or after last_started.
			bool last_ended = false;
			std::vector<std::string> notes;
		};

		Progress read_progress(const harness::fs::path& path)
		{
			Progress progress;
			std::istringstream lines { harness::read_file(path) };
			for (std::string line; std::getline(lines, line);) {
				const auto space = line.find(' ');
				const auto kind = line.substr(0, space);
				const auto text = space == std::string::npos ? std::string {} : line.substr(space + 1);
				if (kind == "iteration") {
					// A new iteration plans and starts its cases afresh, so only the notes carry
					// over; otherwise cases started in the first round would hide those the second
					// never reached.
					progress = { {}, {}, {}, false, std::move(progress.notes) };
				} else if (kind == "plan") {
					progress.planned.push_back(text);
				} else if (kind == "start") {
					progress.started.insert(text);
					progress.last_started = text;
					progress.last_ended = false;
				} else if (kind == "end") {
					progress.last_ended = true;
				} else if (kind == "note") {
					progress.notes.push_back(text);
				}
			}
			return progress;
		}

		std::string code_text(DWORD code)
		{
			char text[64];
			// 0xC0000409 has the top bit set and prints as an exception code; 3, which abort
			// gives, prints as a plain exit code.
			std::snprintf(text, sizeof text, code >= 0x80000000 ? "exception code 0x%08lX" : "exit code %lu", code);
			return text;
		}

		// Says nothing when the process ended its last case and GoogleTest's own exit code follows.
		bool report(DWORD code, const Progress& progress)
		{
			std::vector<std::string> never_ran;
			std::ranges::copy_if(progress.planned, std::back_inserter(never_ran),
			    [&](const std::string& name) { return !progress.started.contains(name); });
			const bool finished = never_ran.empty() && (progress.last_started.empty() || progress.last_ended);
			// Exit code 0 alone proves nothing: a case that calls _Exit(0) leaves last_ended false
			// and is still reported. A note forces a report even after a full run.
			if (finished && (code == 0 || code == 1) && progress.notes.empty()) {
				return false;
			}
			std::string where = progress.last_started.empty() ? "before its first case"
			                    : progress.last_ended         ? "after the end of " + progress.last_started
			                                                  : "during " + progress.last_started;
			std::fprintf(stderr, "\nwine_tests.exe stopped with %s %s", code_text(code).c_str(), where.c_str());
			if (never_ran.empty()) {
				std::fprintf(stderr, "; every case it planned started\n");
			} else {
				std::fprintf(stderr, "; %zu of %zu cases never ran:\n", never_ran.size(), progress.planned.size());
				for (const auto& name : never_ran) {
					std::fprintf(stderr, "  %s\n", name.c_str());
				}
			}
			for (const auto& note : progress.notes) {
				std::fprintf(stderr, "  note: %s\n", note.c_str());
			}
			std::fflush(stderr);
			return true;
		}
	}

	int run_cases_in_child()
	{
		// Named for this process: a case may run the program again, supervised on its own.
		// scripts/test.sh finds the file by this name.
		const auto progress_path = harness::bin_dir().parent_path() /
		                           ("wine-tests-progress-" + std::to_string(GetCurrentProcessId()) + ".txt");
		// Process ids are reused, so a file left under this id would be read as this run's.
		harness::fs::remove(progress_path);
		SetEnvironmentVariableW(case_progress::kVariable, progress_path.c_str());

		wchar_t program[MAX_PATH] {};
		GetModuleFileNameW(nullptr, program, MAX_PATH);
		const HANDLE child = harness::start_process(program, GetCommandLineW(), {}, true);
		if (!child) {
			std::fprintf(stderr, "wine_tests.exe cannot start its cases' process: error %lu\n", GetLastError());
			return 2;
		}
		WaitForSingleObject(child, INFINITE);
		DWORD code = 0;
		GetExitCodeProcess(child, &code);
		CloseHandle(child);
		const bool stopped = report(code, read_progress(progress_path));
		harness::fs::remove(progress_path);
		// Wine hands Linux only the low byte of an exit code, which may be 0.
		return stopped ? 1 : static_cast<int>(code);
	}
}
