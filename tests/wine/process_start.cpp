/*
 * Starts processes and repeats a start that fails with the one error treated as passing; any other
 * error is given back at once. start_process and the CreateProcessA replacement share the same
 * loop, start_retrying. The replacement works only after retry_death_test_starts has put it in the
 * import table and kept the original function, through which it makes the real call.
 */
#include "tests/wine/process_start.h"

#include "standin/imports.h"
#include "tests/wine/case_progress.h"

#include <string>

namespace harness
{
	namespace
	{
		constexpr int kAttempts = 5;

		template <class Start>
		bool start_retrying(Start start)
		{
			// start must leave its error in GetLastError, and so does this function on failure.
			// The last attempt returns without sleeping, so five failures cost four waits, 800 ms.
			for (int attempt = 1;; ++attempt) {
				if (start()) {
					return true;
				}
				if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == kAttempts) {
					return false;
				}
				Sleep(200);
			}
		}

		using CreateProcessAFunction = decltype(&CreateProcessA);
		// The replacement must call through this pointer: CreateProcessA by name would go through
		// the replaced import entry and come back to the replacement.
		CreateProcessAFunction original_create_process = nullptr;

		BOOL WINAPI create_process_retrying(LPCSTR application, LPSTR command, LPSECURITY_ATTRIBUTES process_security,
		    LPSECURITY_ATTRIBUTES thread_security, BOOL inherit, DWORD flags, LPVOID environment, LPCSTR directory,
		    LPSTARTUPINFOA startup, LPPROCESS_INFORMATION process)
		{
			if (start_retrying([&] {
				    return original_create_process(application, command, process_security, thread_security, inherit,
				        flags, environment, directory, startup, process);
			    })) {
				return TRUE;
			}
			// Kept before the note is built and written, since those calls may change the thread's
			// last error, which the caller still wants to read.
			const DWORD error = GetLastError();
			case_progress::note("a death test's child did not start: CreateProcessA failed with error " +
			                    std::to_string(error) + " (" + std::to_string(kAttempts) + " tries at most)");
			SetLastError(error);
			return FALSE;
		}
	}

	// The command is taken by value because CreateProcessW may write into the buffer it is given.
	HANDLE start_process(const std::filesystem::path& program, std::wstring command,
	    const std::filesystem::path& directory, bool inherit_handles, HANDLE output)
	{
		STARTUPINFOW startup {};
		startup.cb = sizeof startup;
		// The handles set here reach the child only if inherit_handles is true and output itself
		// is inheritable.
		if (output) {
			startup.dwFlags = STARTF_USESTDHANDLES;
			startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
			startup.hStdOutput = output;
			startup.hStdError = output;
		}
		PROCESS_INFORMATION process {};
		if (!start_retrying([&] {
			    // A null directory starts the child in the current directory of this process; an
			    // empty string would not mean the same.
			    return CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, inherit_handles, 0, nullptr,
			        directory.empty() ? nullptr : directory.c_str(), &startup, &process);
		    })) {
			return nullptr;
		}
		// The thread handle is not needed; the process handle passes to the caller, who must close
		// it.
		CloseHandle(process.hThread);
		return process.hProcess;
	}

	void retry_death_test_starts()
	{
		original_create_process =
		    imports::replace(GetModuleHandleW(nullptr), "CreateProcessA", &create_process_retrying);
		if (original_create_process) {
			return;
		}
		case_progress::note("CreateProcessA is not in wine_tests.exe's import table: death tests start without retry");
	}
}
