/*
 * Checks path_exists and same_folder against real folders and a pipe that refuses to open. Both
 * return a Result<bool>, which outcome() flattens into a plain value so that yes, no and failure
 * can stand in one table and be compared with a single ==. The tables hold paths inside a fresh
 * harness::Game folder, which must outlive the loop that queries them.
 */
#include "support/path_query.h"
#include "support/same_folder.h"
#include "tests/wine/harness.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
	namespace fs = harness::fs;

	// What a check gave: a value, or its Error's message.
	struct Outcome
	{
		// Empty when the check failed, and then error holds the message; after a success error is
		// empty. The defaulted comparison looks at both, so a false never equals a failure.
		std::optional<bool> value;
		std::string error;

		bool operator==(const Outcome&) const = default;
	};

	Outcome outcome(const Result<bool>& result)
	{
		return result ? Outcome { *result, {} } : Outcome { std::nullopt, result.error().message };
	}

	// GoogleTest finds this overload through the argument's namespace and uses it to print both
	// sides of a failed comparison.
	void PrintTo(const Outcome& outcome, std::ostream* out)
	{
		*out << (outcome.value ? (*outcome.value ? "true" : "false") : "Error \"" + outcome.error + "\"");
	}

	// A named pipe whose one instance a client holds: every further open fails with ERROR_PIPE_BUSY.
	struct BusyPipe
	{
		// Members are initialised in declaration order, server before client, and the client can
		// open the name only once the pipe exists. The limit of 1 instance is what makes a further
		// open fail.
		BusyPipe() :
		    server(CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr)),
		    client(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr))
		{
		}
		~BusyPipe()
		{
			CloseHandle(client);
			CloseHandle(server);
		}

		static constexpr const wchar_t* name = L"\\\\.\\pipe\\vantrel-path-checks";
		HANDLE server;
		HANDLE client;
	};
}

TEST(PathChecks, PathExistsTellsAbsenceFromFailure)
{
	const harness::Game game;
	const BusyPipe pipe;
	// Without both handles the pipe would not be busy, and its case below would fail for an
	// unrelated reason.
	ASSERT_NE(pipe.server, INVALID_HANDLE_VALUE);
	ASSERT_NE(pipe.client, INVALID_HANDLE_VALUE);
	const struct
	{
		fs::path path;
		Outcome expected;
	} cases[] = {
		{ game.root, { true, {} } }, { game.root / "Starfield.exe", { true, {} } },
		{ game.root / "missing.txt", { false, {} } },           // ERROR_FILE_NOT_FOUND
		{ game.root / "missing" / "file.txt", { false, {} } },  // ERROR_PATH_NOT_FOUND
		{ game.root / "in<valid", { false, {} } },              // ERROR_INVALID_NAME
		{ BusyPipe::name, { std::nullopt, "error 231" } },      // ERROR_PIPE_BUSY
	};
	for (const auto& [path, expected] : cases) {
		EXPECT_EQ(outcome(path_exists(path)), expected) << path;
	}
}

TEST(PathChecks, SameFolderNamesTheErrorOfThePathItCouldNotRead)
{
	const harness::Game game;
	const auto data = game.root / "Data";
	// A missing last component gives error 2, a missing folder above it error 3. The unreadable
	// path stands first in one case and second in the other, so both arguments are covered; the
	// first case spells one folder in two ways.
	const struct
	{
		fs::path a;
		fs::path b;
		Outcome expected;
	} cases[] = {
		{ data, game.root / "Data" / ".." / "Data", { true, {} } },
		{ data, game.root, { false, {} } },
		{ game.root / "missing", data, { std::nullopt, "error 2" } },
		{ data, game.root / "missing" / "Data", { std::nullopt, "error 3" } },
	};
	for (const auto& [a, b, expected] : cases) {
		EXPECT_EQ(outcome(same_folder(a, b)), expected) << a << " and " << b;
	}
}
