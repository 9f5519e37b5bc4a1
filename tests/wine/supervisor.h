#pragma once
// wine_tests.exe runs its cases in a second process of itself and watches it:
// a process that stops before its cases are done (abort, exit, a crash the
// cases' own reports miss) is named with its exit or exception code, the last
// case it started and the cases that never ran.
namespace supervisor
{
	// Runs this program's command line again in the cases' process; returns its exit code.
	int run_cases_in_child();
}
