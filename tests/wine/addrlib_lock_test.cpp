#include "Plugin/shared/call_sites.h"
#include "REL/shared_table_name.h"
#include "tests/support/library_reports.h"
#include "tests/wine/harness.h"
#include "tools/shared/address_library_writer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The named lock around the shared table, as a second copy of the game meets
// it: this test process holds it while the stand-in game starts.
namespace
{
	using harness::Game;

	const std::string kLockName =
	    REL::shared_table_lock_name(kMadeForGame, REL::database::Platform::steam);  // the stand-in
	const std::string kTableName = REL::shared_table_name(kMadeForGame, REL::database::Platform::steam);

	std::wstring wide(const std::string& name)
	{
		return { name.begin(), name.end() };  // the names are ASCII
	}

	// Takes the lock on a thread of its own, since a mutex is released by the thread that holds it.
	class LockHolder
	{
	public:
		LockHolder()
		{
			std::atomic<bool> taken { false };
			thread_ = std::thread { [&] {
				const HANDLE mutex = CreateMutexW(nullptr, TRUE, wide(kLockName).c_str());
				const bool ours = mutex && GetLastError() != ERROR_ALREADY_EXISTS;
				held_ = ours;
				taken = true;
				WaitForSingleObject(release_, INFINITE);
				if (ours) {
					ReleaseMutex(mutex);
				}
				CloseHandle(mutex);
			} };
			while (!taken) {
				std::this_thread::yield();
			}
			EXPECT_TRUE(held_) << "another process holds " << kLockName;
		}
		~LockHolder()
		{
			release();
			thread_.join();
			CloseHandle(release_);
		}

		void release() { SetEvent(release_); }

	private:
		HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
		bool held_ = false;
		std::thread thread_;
	};

	const std::string kWaitLine = "Waiting up to 10 seconds for the lock " + kLockName +
	                              ": another running copy of the game is loading the address library";
}

TEST(AddressLibraryLock, HeldPastTheLimitEndsTheGameWithAReportThatNamesIt)
{
	const Game game;
	const LockHolder holder;
	const auto run = game.run();

	EXPECT_EQ(run.exit_code, 1u);
	ASSERT_EQ(run.boxes.size(), 1u);
	EXPECT_EQ(run.boxes[0].caption, "Vantrel.dll");
	EXPECT_TRUE(run.boxes[0].body.ends_with(
	    "Waited 10 seconds in vain for the lock " + kLockName +
	    ": another running copy of the game is still loading the address library.\nClose the other copy of the game "
	    "(it may be showing a message), then start the game again."))
	    << run.boxes[0].body;
	EXPECT_TRUE(run.has("at-box: table lock held, table mapping absent"));
	EXPECT_NE(run.log.find(kWaitLine), std::string::npos) << run.log;
	EXPECT_FALSE(run.has("exit: normal"));
}

TEST(AddressLibraryLock, HeldForLessThanTheLimitTheGameWaitsAndStarts)
{
	const Game game;
	LockHolder holder;
	// Let go only once the plugin says that it waits, so it certainly has.
	std::atomic<bool> ended { false };
	std::atomic<bool> waited { false };
	std::thread watcher { [&] {
		while (!ended && !waited) {
			waited = harness::read_file(harness::log_file()).find(kWaitLine) != std::string::npos;
			Sleep(20);
		}
		holder.release();
	} };
	const auto run = game.run();
	ended = true;
	watcher.join();

	EXPECT_TRUE(waited) << run.log;
	EXPECT_EQ(run.exit_code, 0u);
	EXPECT_TRUE(run.boxes.empty());
	EXPECT_TRUE(run.has("exit: normal"));
	EXPECT_TRUE(run.has("site 7 after: result=0 overrun=no path=" + game.root.string() + "\\"));
}

TEST(AddressLibraryLock, AReportAboutTheFileLeavesNeitherTheLockNorAnUnfinishedTable)
{
	struct Case
	{
		const char* what;
		std::string bytes;
		std::string message;  // the box's body ends with it
	};
	const Game folder;  // for the path the messages name
	const auto library = folder.library();
	const auto good = harness::read_file(library);
	const auto first_record = addrlib_writer::record_bytes(0x00, 100, 0x1000);
	const Case cases[] = {
		{ "records cut short", good.substr(0, good.size() - 2),
		    library_reports::failed_to_locate(library.string(), "Steam") },
		{ "id code 8", addrlib_writer::header_bytes({}, 2) + first_record + addrlib_writer::record_bytes(0x18),
		    "unhandled type" },
		{ "count 2^31",
		    [] {
		        auto file = addrlib_writer::header_bytes({}, 0x80000000u);
		        file.resize(80, '\x11');
		        return file;
		    }(),
		    library_reports::failed_to_locate(library.string(), "Steam") },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.what);
		const Game game;
		harness::write_file(library, test.bytes);
		const auto run = game.run();

		EXPECT_EQ(run.exit_code, 1u);
		ASSERT_EQ(run.boxes.size(), 1u);
		EXPECT_TRUE(run.boxes[0].body.ends_with(test.message)) << run.boxes[0].body;
		EXPECT_TRUE(run.has("at-box: table lock free, table mapping absent"));
	}
}

TEST(AddressLibraryLock, AfterAGoodStartTheLockIsReleasedNotJustClosed)
{
	// The stand-in keeps a handle of its own, so a lock closed without release would show as held.
	const auto run = Game {}.run();
	EXPECT_EQ(run.exit_code, 0u);
	EXPECT_TRUE(run.has("table lock: handle held"));
	EXPECT_TRUE(run.has("after messages: table lock free, table mapping present"));
}

namespace
{
	using REL::database::id_offset_entry;
	using Entries = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

	Entries entries_of(std::span<const id_offset_entry> table)
	{
		Entries entries;
		for (const auto& entry : table) {
			entries.emplace_back(entry.id, entry.offset);
		}
		return entries;
	}

	// The stand-in's library decoded and sorted, as the plugin shares it.
	Entries decoded_table(const std::string& bytes)
	{
		REL::database::MemorySource source { bytes };
		REL::database::istream_t in { source };
		REL::database::OwnedTable read;
		EXPECT_TRUE(REL::database::read_library(in, read, { "library.bin", {}, REL::database::Platform::steam }));
		return entries_of(read.table);
	}

	// A lock whose holder's thread ended without releasing it.
	class AbandonedLock
	{
	public:
		AbandonedLock()
		{
			std::thread { [&] { mutex_ = CreateMutexW(nullptr, TRUE, wide(kLockName).c_str()); } }.join();
			EXPECT_TRUE(mutex_) << "cannot make " << kLockName;
		}
		~AbandonedLock() { CloseHandle(mutex_); }
		AbandonedLock(const AbandonedLock&) = delete;
		AbandonedLock& operator=(const AbandonedLock&) = delete;

	private:
		HANDLE mutex_ = nullptr;
	};

	// A second process's view of the shared table, which it made holding these entries.
	class PeerView
	{
	public:
		explicit PeerView(const Entries& held) : entries_(held.size())
		{
			const auto size = static_cast<DWORD>(held.size() * sizeof(id_offset_entry));
			mapping_ =
			    CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, wide(kTableName).c_str());
			const bool made = mapping_ && GetLastError() != ERROR_ALREADY_EXISTS;
			view_ = made ? MapViewOfFile(mapping_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size) : nullptr;
			EXPECT_TRUE(view_) << "cannot make " << kTableName;
			if (view_) {
				std::ranges::transform(held, static_cast<id_offset_entry*>(view_), [](const auto& entry) {
					return id_offset_entry { entry.first, entry.second };
				});
			}
		}
		~PeerView()
		{
			UnmapViewOfFile(view_);
			CloseHandle(mapping_);
		}
		PeerView(const PeerView&) = delete;
		PeerView& operator=(const PeerView&) = delete;

		Entries table() const
		{
			return view_ ? entries_of({ static_cast<const id_offset_entry*>(view_), entries_ }) : Entries {};
		}

	private:
		std::size_t entries_;
		HANDLE mapping_ = nullptr;
		void* view_ = nullptr;
	};

	const std::string kAbandoned =
	    "The lock " + kLockName + " was abandoned by a thread that ended while it loaded the address library: ";

	// The run started well, and its log's one line about the lock is this warning from loading.
	void expect_started_warning_once(const harness::Run& run, const std::string& warning)
	{
		EXPECT_EQ(run.exit_code, 0u);
		EXPECT_TRUE(run.boxes.empty());
		EXPECT_TRUE(run.has("exit: normal"));
		EXPECT_NE(run.log.find("7 of 7 call sites patched"), std::string::npos) << run.log;
		EXPECT_TRUE(run.has("after messages: table lock free, table mapping present"));
		std::vector<harness::LogLine> about_the_lock;
		std::ranges::copy_if(run.log_lines(), std::back_inserter(about_the_lock),
		    [](const harness::LogLine& line) { return line.message.starts_with("The lock "); });
		ASSERT_EQ(about_the_lock.size(), 1u) << run.log;
		EXPECT_EQ(about_the_lock[0].level, "warning");
		EXPECT_EQ(about_the_lock[0].message, warning);
		EXPECT_NE(run.log.find("[warning](id_database.cpp:"), std::string::npos) << run.log;
	}
}

TEST(AddressLibraryLock, AnAbandonedLocksTableIsComparedWithTheFileAndOnlyRewrittenWhenItDiffers)
{
	const Game folder;
	const auto expected = decoded_table(harness::read_file(folder.library()));
	struct Case
	{
		const char* what;
		Entries held;
		std::string outcome;
	};
	// What a plugin leaves when its thread ends before it sorts the table.
	auto unsorted = expected;
	std::ranges::rotate(unsorted, unsorted.begin() + 1);
	auto one_offset_another = expected;
	one_offset_another[3].second += 0x10;
	auto two_ids_swapped = expected;
	std::swap(two_ids_swapped[3].first, two_ids_swapped[4].first);
	const Case cases[] = {
		{ "complete", expected,
		    "the shared table already holds the file's complete table, so it is used as it is and nothing is written "
		    "to it" },
		{ "left unsorted", unsorted,
		    fmt::format("the shared table differed from the file in {0} of {0} entries, which are written again from "
		                "the file",
		        expected.size()) },
		{ "one offset another", one_offset_another,
		    fmt::format("the shared table differed from the file in 1 of {} entries, which are written again from the "
		                "file",
		        expected.size()) },
		{ "two ids swapped, the offsets in place", two_ids_swapped,
		    fmt::format("the shared table differed from the file in 2 of {} entries, which are written again from the "
		                "file",
		        expected.size()) },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		const Game game;
		const AbandonedLock lock;
		const PeerView peer { c.held };
		ASSERT_EQ(peer.table(), c.held);

		const auto run = game.run();

		expect_started_warning_once(run, kAbandoned + c.outcome);
		EXPECT_EQ(peer.table(), expected);
	}
}

TEST(AddressLibraryLock, AnAbandonedLockWithNoTableLeftHasTheTableBuiltAnew)
{
	const Game game;
	const AbandonedLock lock;

	const auto run = game.run();

	expect_started_warning_once(run, kAbandoned + "the shared table is decoded from the file again");
}

namespace
{
	// Entries of no site, with the ids 1 to last, which lie below the stand-in's.
	Entries of_no_site(std::uint64_t last)
	{
		Entries entries;
		for (std::uint64_t id = 1; id <= last; ++id) {
			entries.emplace_back(id, 0x1000 + 8 * id);
		}
		return entries;
	}

	Entries joined(Entries first, const Entries& then)
	{
		first.insert(first.end(), then.begin(), then.end());
		return first;
	}

	std::string library_of(const Entries& entries)
	{
		std::vector<addrlib_writer::Entry> records;
		for (const auto& [id, offset] : entries) {
			records.push_back({ id, offset });
		}
		return addrlib_writer::file_bytes({}, records);
	}
}

TEST(AddressLibraryLock, AMappingMadeForAnotherTableIsLeftAsItIsAndTheGameStartsOnATableOfItsOwn)
{
	const Game folder;
	const auto sites = decoded_table(harness::read_file(folder.library()));
	ASSERT_GT(sites.front().first, 600u);
	// 313 entries take 5008 bytes: two pages, the second part-filled.
	const auto file = joined(of_no_site(300), sites);
	ASSERT_EQ(file.size(), 313u);
	Entries unfinished(file.size());
	unfinished[0] = file[0];
	struct Case
	{
		const char* what;
		Entries held;
	};
	const Case cases[] = {
		{ "smaller by less than a page", of_no_site(300) },
		{ "smaller by more than a page", sites },
		{ "larger by less than a page", joined(of_no_site(307), sites) },
		{ "larger by more than a page", joined(of_no_site(587), sites) },
		{ "as large, left unfinished", unfinished },
	};
	for (const auto& c : cases) {
		for (const bool abandoned : { false, true }) {
			SCOPED_TRACE(std::string { c.what } + (abandoned ? ", lock abandoned" : ""));
			const Game game;
			harness::write_file(game.library(), library_of(file));
			std::optional<AbandonedLock> lock;
			if (abandoned) {
				lock.emplace();
			}
			const PeerView peer { c.held };
			ASSERT_EQ(peer.table(), c.held);

			const auto run = game.run();

			EXPECT_EQ(run.exit_code, 0u);
			EXPECT_TRUE(run.boxes.empty()) << run.boxes[0].body;
			EXPECT_NE(run.log.find("7 of 7 call sites patched"), std::string::npos) << run.log;
			const auto held =
			    c.held == unfinished ? std::string { "1 entry" } : fmt::format("{} entries", c.held.size());
			std::vector<std::string> warnings { fmt::format(
				"The shared table {} holds {} where the address library file has 313: it was made from another file "
				"for this game version, or left unfinished. Vantrel leaves it as it is and reads the file into a table "
				"of its own",
				kTableName, held) };
			if (abandoned) {
				warnings.push_back(kAbandoned + "the shared table does not fit the file, so it is left as it is");
			}
			std::vector<std::string> about_the_table;
			for (const auto& line : run.log_lines()) {
				if (line.message.starts_with("The shared table ") || line.message.starts_with("The lock ")) {
					about_the_table.push_back(line.level + ": " + line.message);
				}
			}
			for (auto& warning : warnings) {
				warning = "warning: " + warning;
			}
			EXPECT_EQ(about_the_table, warnings);
			EXPECT_EQ(peer.table(), c.held);
		}
	}
}
