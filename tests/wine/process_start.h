#pragma once
// Wine now and then fails a process start with ERROR_INTERNAL_ERROR under load,
// and a later try starts it: such a start is tried up to five times, 200 ms
// apart. Every process the Windows tests start goes through that retry: the
// stand-in, the cases' own process and GoogleTest's death-test children.
#include <windows.h>

#include <filesystem>
#include <string>

namespace harness
{
	// The started process's handle (its thread already running), or null with the error in GetLastError.
	// inherit_handles passes the inheritable handles, standard output and error among them;
	// an inheritable output handle becomes the process's standard output and error.
	HANDLE start_process(const std::filesystem::path& program, std::wstring command,
	    const std::filesystem::path& directory, bool inherit_handles, HANDLE output = nullptr);

	// Makes GoogleTest's death tests, which call CreateProcessA through this
	// program's import table, start their children with the same retry. A start
	// that still fails is written to the case progress file, since GoogleTest
	// then aborts with its own message in a captured stream nobody shows.
	void retry_death_test_starts();
}
