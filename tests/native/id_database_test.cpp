/*
 * Loads small address library files through REL::IDDatabase and checks the exact order of lock and
 * table calls that a fake memory records, the log lines and the offsets looked up afterwards. A
 * load tries the lock, attaches to a table shared under the game's name or creates one, then
 * releases and closes the lock. The table stays open only if the lookups read from it. Further
 * cases cover an abandoned lock, a mapping that does not fit the file, and failures at different
 * stages of a load.
 */
#include "REL/id_database.h"
#include "REL/shared_table_name.h"
#include "tests/native/addrlib_files.h"
#include "tests/native/fake_shared_table.h"
#include "tests/support/library_reports.h"
#include "tests/support/log_capture.h"
#include "tests/support/throwing_report.h"
#include "tools/shared/address_library_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	namespace database = REL::database;
	using database::id_offset_entry;
	using Wait = REL::SharedTableMemory::Wait;
	using namespace std::string_literals;

	// The same version that FakeRunningGame answers; the table and lock names below are derived
	// from it.
	constexpr REL::Version kGame { 1, 10, 31, 0 };
	const std::string kTable = REL::shared_table_name(kGame, database::Platform::steam);
	const std::string kLock = REL::shared_table_lock_name(kGame, database::Platform::steam);
	// Deliberately out of id order (9, 5, 7), so that a table equal to kSorted proves that loading
	// sorted the entries.
	const std::vector<addrlib_writer::Entry> kEntries { { 9, 900 }, { 5, 500 }, { 7, 700 } };
	// Three entries of 16 bytes give "48": the size asked for is that of the entries alone,
	// without the padding to whole pages.
	const std::string kSize = std::to_string(kEntries.size() * sizeof(id_offset_entry));
	const std::vector<id_offset_entry> kSorted { { 5, 500 }, { 7, 700 }, { 9, 900 } };
	// The common start of each warning about an abandoned lock; a test appends the ending that
	// tells what became of the table.
	const std::string kAbandoned =
	    "warning: The lock " + kLock + " was abandoned by a thread that ended while it loaded the address library: ";

	// The calls of a load that gets as far as trying the lock: it opens the lock and first tries
	// it without waiting. The calls given follow these two.
	std::vector<std::string> taken_and(std::vector<std::string> then)
	{
		std::vector<std::string> calls { "open lock " + kLock, "take lock within 0 ms" };
		calls.insert(calls.end(), then.begin(), then.end());
		return calls;
	}

	class SharedTableLoading : public testing::Test
	{
	protected:
		FakeSharedTable memory;
		FakeRunningGame game;
		// Built from memory and game, so it must be declared after them: members are constructed
		// in this order and destroyed in reverse.
		REL::IDDatabase database { memory, game };
		LogCapture log;

		Result<void> load(const std::string& bytes)
		{
			return database.load_file(addrlib_files::write(bytes), kGame, database::Platform::steam);
		}
		Result<void> load_good_file() { return load(addrlib_writer::file_bytes({}, kEntries)); }

		// Holds after success and failure alike: the lock guards only the loading, not the later
		// lookups.
		void expect_released() const
		{
			EXPECT_FALSE(memory.lock_held);
			EXPECT_FALSE(memory.lock_open);
		}
	};

	TEST_F(SharedTableLoading, AttachesToTheTableAnotherPluginSharedWithoutDecodingTheFile)
	{
		memory.made_name = { kTable.begin(), kTable.end() };
		memory.made = { { 5, 555 }, { 7, 777 }, { 9, 999 } };  // not the file's offsets
		// Any write to the attached table would fault here, so passing also proves that the load
		// only read it.
		memory.made_read_only = true;

		ASSERT_TRUE(load_good_file());

		// Neither "create" nor "close table" appears: the mapping found is enough, and it must
		// stay open because lookups read from it.
		EXPECT_EQ(memory.calls, taken_and({ "attach " + kTable, "release lock", "close lock" }));
		EXPECT_EQ(database.id2offset(7), 777u);
		EXPECT_TRUE(memory.table_open);
		expect_released();
		EXPECT_TRUE(log.lines().empty());
	}

	TEST_F(SharedTableLoading, BuildsTheSortedTableInANewMappingWhenNoneIsShared)
	{
		ASSERT_TRUE(load_good_file());

		// Attaching comes first and under the lock, so a table is created only when none exists.
		// The lock is released after the table is built, so another process that takes it does not
		// meet half a table.
		EXPECT_EQ(memory.calls,
		    taken_and({ "attach " + kTable, "create " + kTable + " of " + kSize, "release lock", "close lock" }));
		// The three sorted entries are followed by one zero entry, since the fake's pages hold
		// four.
		EXPECT_EQ(memory.own, FakeSharedTable::in_pages(kSorted));
		EXPECT_EQ(database.id2offset(9), 900u);
		EXPECT_TRUE(memory.table_open);
		expect_released();
	}

	TEST_F(SharedTableLoading, WaitsForALockAnotherCopyHoldsAndSaysSo)
	{
		// The first answer goes to the try of 0 ms, the second to the wait of 10000 ms. Only the
		// longer wait is announced in the log.
		memory.waits = { Wait::timed_out, Wait::taken };

		ASSERT_TRUE(load_good_file());

		EXPECT_EQ(memory.calls, taken_and({ "take lock within 10000 ms", "attach " + kTable,
		                            "create " + kTable + " of " + kSize, "release lock", "close lock" }));
		EXPECT_EQ(log.lines(), (std::vector<std::string> { "info: Waiting up to 10 seconds for the lock " + kLock +
		                                                   ": another running copy of the game is loading the "
		                                                   "address library" }));
	}

	TEST_F(SharedTableLoading, AnAbandonedLocksCompleteTableIsAttachedToAndNothingIsWritten)
	{
		memory.waits = { Wait::abandoned };
		memory.made_name = { kTable.begin(), kTable.end() };
		memory.made = kSorted;
		// The table already equals the sorted file, so even an abandoned lock gives no reason to
		// write; a write would fault.
		memory.made_read_only = true;

		ASSERT_TRUE(load_good_file());

		EXPECT_EQ(memory.calls, taken_and({ "attach " + kTable, "release lock", "close lock" }));
		EXPECT_EQ(log.lines(),
		    (std::vector<std::string> { kAbandoned + "the shared table already holds the file's complete "
		                                             "table, so it is used as it is and nothing is written to "
		                                             "it" }));
		EXPECT_EQ(database.id2offset(7), 700u);
		EXPECT_TRUE(memory.table_open);
		expect_released();
	}

	TEST_F(SharedTableLoading, AnAbandonedLocksTableThatDiffersFromTheFileIsBroughtUpToDateInTheSameMapping)
	{
		struct Case
		{
			const char* what;
			std::vector<id_offset_entry> made;
			const char* differed;
		};
		// The count compares entries position by position with the sorted file. Unsorted 9, 5, 7
		// against 5, 7, 9 differs at all three places; with 7 and 5 swapped, 9 is still in place,
		// so two differ. In the last case the offsets are all in place, so a comparison of offsets
		// alone would find nothing.
		const Case cases[] = {
			{ "left unsorted", { { 9, 900 }, { 5, 500 }, { 7, 700 } }, "3 of 3" },
			{ "one offset another", { { 5, 500 }, { 7, 777 }, { 9, 900 } }, "1 of 3" },
			{ "two entries swapped", { { 7, 700 }, { 5, 500 }, { 9, 900 } }, "2 of 3" },
			{ "two ids swapped, the offsets in place", { { 7, 500 }, { 5, 700 }, { 9, 900 } }, "2 of 3" },
		};
		for (const auto& c : cases) {
			SCOPED_TRACE(c.what);
			// Hides the fixture's member of the same name, so that each case starts with an empty
			// record of calls and its own mapping.
			FakeSharedTable memory;
			memory.waits = { Wait::abandoned };
			memory.made_name = { kTable.begin(), kTable.end() };
			memory.made = c.made;
			REL::IDDatabase database { memory, game };
			LogCapture log;

			ASSERT_TRUE(database.load_file(
			    addrlib_files::write(addrlib_writer::file_bytes({}, kEntries)), kGame, database::Platform::steam));

			EXPECT_EQ(memory.calls, taken_and({ "attach " + kTable, "release lock", "close lock" }));
			// The repair lands in the mapping that was attached to, which processes already
			// attached share; the empty own below shows that no second table was made.
			EXPECT_EQ(memory.made, FakeSharedTable::in_pages(kSorted));
			EXPECT_TRUE(memory.own.empty());
			EXPECT_EQ(log.lines(),
			    (std::vector<std::string> { kAbandoned + "the shared table differed from the file in " + c.differed +
			                                " entries, which are written again from the file" }));
			EXPECT_EQ(database.id2offset(5), 500u);
		}
	}

	TEST_F(SharedTableLoading, AnAbandonedLockWithNoTableLeftBuildsOneAsWhenNoneIsShared)
	{
		memory.waits = { Wait::abandoned };

		ASSERT_TRUE(load_good_file());

		EXPECT_EQ(memory.calls,
		    taken_and({ "attach " + kTable, "create " + kTable + " of " + kSize, "release lock", "close lock" }));
		EXPECT_EQ(memory.own, FakeSharedTable::in_pages(kSorted));
		// Apart from this warning, the load runs just as it does when no table is shared and the
		// lock was left in order.
		EXPECT_EQ(
		    log.lines(), (std::vector<std::string> { kAbandoned + "the shared table is decoded from the file again" }));
		EXPECT_EQ(database.id2offset(9), 900u);
	}

	TEST_F(SharedTableLoading, AnAbandonedLocksTableIsNotWrittenWhenTheFileFailsToDecode)
	{
		memory.waits = { Wait::abandoned };
		memory.made_name = { kTable.begin(), kTable.end() };
		// The offset 777 differs from the file's 700, so this table would be due for repair if the
		// file could be decoded.
		memory.made = { { 5, 500 }, { 7, 777 }, { 9, 900 } };
		memory.made_read_only = true;
		const auto good = addrlib_writer::file_bytes({}, kEntries);
		// Without its last two bytes the file ends inside its records, so decoding fails only
		// after it has begun.
		const auto path = addrlib_files::write(good.substr(0, good.size() - 2));

		const auto loaded = database.load_file(path, kGame, database::Platform::steam);

		ASSERT_FALSE(loaded);
		EXPECT_EQ(loaded.error().message, library_reports::failed_to_locate(path.string(), "Steam"));
		// The table is closed before the lock is released, and the attached mapping is given up
		// although it was never changed.
		EXPECT_EQ(memory.calls, taken_and({ "attach " + kTable, "close table", "release lock", "close lock" }));
		// No warning about the abandoned lock is logged either; the returned error alone reports
		// the failure.
		EXPECT_TRUE(log.lines().empty());
		EXPECT_FALSE(memory.table_open);
		expect_released();
	}

	// Seven entries take 112 bytes: two of the fake's 64-byte pages, the second
	// part-filled. A mapping made for n of another file's entries, sorted.
	std::vector<id_offset_entry> made_for(std::uint64_t n)
	{
		std::vector<id_offset_entry> made;
		for (std::uint64_t id = 1; id <= n; ++id) {
			// Offsets are 1000 times the id, while the files written in these tests use 100 times,
			// so a lookup shows which of the two tables it read.
			made.push_back({ id, 1000 * id });
		}
		return made;
	}

	TEST_F(SharedTableLoading, AMappingMadeForAnotherTableIsNeitherUsedNorWrittenAndTheFileGetsATableOfItsOwn)
	{
		std::vector<addrlib_writer::Entry> seven;
		// Written from id 7 down to 1, so that the private table has to be sorted too.
		for (std::uint64_t id = 7; id >= 1; --id) {
			seven.push_back({ id, 100 * id });
		}
		const auto file = addrlib_writer::file_bytes({}, seven);
		struct Case
		{
			const char* what;
			std::vector<id_offset_entry> made;
			bool late;  // made after attaching found none, without the lock
			// The number of entries the warning must say the mapping holds; the zero entries that
			// pad its last page do not count.
			std::uint64_t held;
		};
		// Seven entries long but with only the first filled in. The zero entries after it count as
		// absent, so the mapping holds 1.
		auto unfinished = std::vector<id_offset_entry>(7);
		unfinished[0] = { 1, 1000 };
		// The mapping's size alone cannot settle the fit. Tables of 5 and 8 entries both span two
		// pages, just as the file's 7 do, so the entries themselves have to be looked at. Tables
		// of 2 and 12 entries span one and three pages, where the size already differs.
		const Case cases[] = {
			{ "smaller by less than a page", made_for(5), false, 5 },
			{ "smaller by more than a page", made_for(2), false, 2 },
			{ "larger by less than a page", made_for(8), false, 8 },
			{ "larger by more than a page", made_for(12), false, 12 },
			{ "as large, left unfinished", unfinished, false, 1 },
			{ "larger by less than a page, made meanwhile", made_for(8), true, 8 },
		};
		for (const auto& c : cases) {
			// An abandoned lock allows a fitting table to be repaired, but never one that does not
			// fit: other processes may still read it for their own file.
			for (const bool abandoned : { false, true }) {
				SCOPED_TRACE(std::string { c.what } + (abandoned ? ", lock abandoned" : ""));
				FakeSharedTable memory;
				if (abandoned) {
					memory.waits = { Wait::abandoned };
				}
				memory.made_name = { kTable.begin(), kTable.end() };
				memory.made = c.made;
				memory.made_late = c.late;
				memory.made_read_only = true;
				REL::IDDatabase database { memory, game };
				LogCapture log;

				ASSERT_TRUE(database.load_file(addrlib_files::write(file), kGame, database::Platform::steam));

				std::vector<std::string> found { "attach " + kTable };
				// Attaching found nothing, so the load asks for 7 * 16 = 112 bytes, yet the system
				// opens the table made meanwhile. The same check of the fit must therefore follow
				// creation as well.
				if (c.late) {
					found.push_back("create " + kTable + " of 112");
				}
				found.insert(found.end(), { "close table", "release lock", "close lock" });
				EXPECT_EQ(memory.calls, taken_and(found));
				EXPECT_FALSE(memory.table_open);
				// The table of the file's own is not a shared one: nothing was created under the
				// shared name.
				EXPECT_TRUE(memory.own.empty());
				std::vector<std::string> warnings { "warning: The shared table " + kTable + " holds " +
					                                std::to_string(c.held) + (c.held == 1 ? " entry" : " entries") +
					                                " where the address library file has 7: it was made from another "
					                                "file for this game version, or left unfinished. Vantrel leaves it "
					                                "as it is and reads the file into a table of its own" };
				// The warning about the fit comes first, then the one that tells what the
				// abandoned lock led to.
				if (abandoned) {
					warnings.push_back(kAbandoned + "the shared table does not fit the file, so it is left as it is");
				}
				EXPECT_EQ(log.lines(), warnings);
				// Each lookup gives 100 times the id, the file's offset, although the shared table
				// is closed by now.
				for (const auto& entry : seven) {
					EXPECT_EQ(database.id2offset(entry.id), entry.offset) << entry.id;
				}
			}
		}
	}

	TEST_F(SharedTableLoading, AMappingThatEndsWhereItsLastPageEndsIsReadNoFurther)
	{
		// Eight entries fill two of the fake's pages; nothing follows them to look at.
		std::vector<addrlib_writer::Entry> eight;
		for (std::uint64_t id = 1; id <= 8; ++id) {
			eight.push_back({ id, 100 * id });
		}
		memory.made_name = { kTable.begin(), kTable.end() };
		// As many entries as the file has, with no padding behind them. A check that looked for a
		// zero entry after the eighth would read past the mapping.
		memory.made = made_for(8);

		ASSERT_TRUE(load(addrlib_writer::file_bytes({}, eight)));

		EXPECT_EQ(memory.calls, taken_and({ "attach " + kTable, "release lock", "close lock" }));
		// The file says 800 for this id; 8000 shows that the shared table was accepted and read.
		EXPECT_EQ(database.id2offset(8), 8000u);
		EXPECT_TRUE(log.lines().empty());
	}

	// One load that must fail. An empty message stands for the general report that names the
	// file's path, which is known only once the file is written. The field file is the source file
	// that the error's site must name.
	struct FailureCase
	{
		const char* what;
		std::string bytes;
		std::deque<Wait> waits;
		bool refuse_lock;
		bool refuse_creation;
		std::string message;
		const char* file;
		std::vector<std::string> calls;
	};

	TEST_F(SharedTableLoading, AFailureLeavesNoLockAndNoMappingAndNamesItsCheck)
	{
		const auto good = addrlib_writer::file_bytes({}, kEntries);
		addrlib_writer::Header old_version;
		old_version.version = { 1, 10, 30, 0 };
		const auto created = "create " + kTable + " of " + kSize;
		const auto attach = "attach " + kTable;
		// Expected after both the immediate try and the wait of 10 seconds have timed out.
		const auto waited = "Waited 10 seconds in vain for the lock " + kLock +
		                    ": another running copy of the game is still loading the address library.\nClose the "
		                    "other copy of the game (it may be showing a message), then start the game again.";
		// The calls show how far each load got. A wrong version is found before the lock is
		// opened, and a lock that was never taken is closed without a release. "close table" comes
		// even where no table was opened, so it must do no harm then. The header of the last case
		// announces two entries, hence the 32 bytes asked for.
		const FailureCase cases[] = {
			{ "another version", addrlib_writer::file_bytes(old_version, kEntries), {}, false, false,
			    "Address library version mismatch.\nRead-in: 1.10.30.0", "REL/id_database.cpp", { "close table" } },
			{ "lock refused", good, {}, true, false, "failed to create shared mapping", "REL/shared_table_lock.cpp",
			    { "open lock " + kLock, "close table" } },
			{ "lock held past the limit", good, { Wait::timed_out, Wait::timed_out }, false, false, waited,
			    "REL/shared_table_lock.cpp", taken_and({ "take lock within 10000 ms", "close lock", "close table" }) },
			{ "lock wait failed", good, { Wait::failed }, false, false, "failed to create shared mapping",
			    "REL/shared_table_lock.cpp", taken_and({ "close lock", "close table" }) },
			{ "mapping refused", good, {}, false, true, "failed to create shared mapping", "REL/id_database.cpp",
			    taken_and({ attach, created, "close table", "release lock", "close lock" }) },
			{ "records cut short", good.substr(0, good.size() - 2), {}, false, false, "", "REL/id_database.cpp",
			    taken_and({ attach, created, "close table", "release lock", "close lock" }) },
			{ "id code 8", addrlib_writer::header_bytes({}, 2) + addrlib_writer::record_bytes(0x00, 1, 2) + "\x18"s, {},
			    false, false, "unhandled type", "REL/address_library.cpp",
			    taken_and({ "attach " + kTable, "create " + kTable + " of 32", "close table", "release lock",
			        "close lock" }) },
		};
		for (const auto& c : cases) {
			SCOPED_TRACE(c.what);
			FakeSharedTable memory;
			memory.waits = c.waits;
			memory.refuse_lock = c.refuse_lock;
			memory.refuse_creation = c.refuse_creation;
			REL::IDDatabase database { memory, game };
			const auto path = addrlib_files::write(c.bytes);

			const auto loaded = database.load_file(path, kGame, database::Platform::steam);

			ASSERT_FALSE(loaded);
			const auto message =
			    c.message.empty() ? library_reports::failed_to_locate(path.string(), "Steam") : c.message;
			EXPECT_EQ(loaded.error().message, message);
			EXPECT_STREQ(loaded.error().site.file_name(), c.file);
			EXPECT_EQ(memory.calls, c.calls);
			EXPECT_FALSE(memory.lock_held);
			EXPECT_FALSE(memory.lock_open);
			EXPECT_FALSE(memory.table_open);
			// A failed load must leave nothing to look up: the id is reported instead of being
			// sought in a closed mapping.
			EXPECT_THROW(database.id2offset(1), FatalReport) << "a failed load is not a table";
		}
	}

	TEST_F(SharedTableLoading, AnIdTheTableLacksIsReported)
	{
		ASSERT_TRUE(load_good_file());
		try {
			// Id 6 falls between 5 and 7, so a lookup that took the next entry without comparing
			// its id would wrongly answer 700.
			database.id2offset(6);
			ADD_FAILURE() << "no report";
		} catch (const FatalReport& report) {
			EXPECT_EQ(std::string { report.what() },
			    "Failed to find the id within the address library: 6\nCompiled IDDatabase version: 2\nThis means this "
			    "script extender plugin is incompatible with the address library for this version of the game, and "
			    "thus does not support it.");
		}
	}

	TEST_F(SharedTableLoading, AnIdTheTableLacksIsNoneToTheLookupThatAsks)
	{
		ASSERT_TRUE(load_good_file());
		EXPECT_EQ(database.find_offset(7), 700u);
		// The same gap gives an empty result here instead of a report, so a caller can ask for an
		// id that may be absent.
		EXPECT_EQ(database.find_offset(6), std::nullopt);
	}
}
