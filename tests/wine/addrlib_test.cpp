#include "Plugin/game_version.h"
#include "Plugin/shared/call_sites.h"
#include "REL/address_library.h"
#include "REL/id_database.h"
#include "tests/support/library_reports.h"
#include "tests/wine/harness.h"
#include "tools/shared/address_library_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <thread>

// The database is loaded once per process, so every case runs in a death
// test's child: it makes an install folder of the test's own its current
// folder, loads steam_api64.dll for a Steam build, and looks ids up in-process.
// Fatal reports show their box there, which box_answerer.cpp answers and
// writes to stderr.
namespace
{
	namespace fs = harness::fs;
	using addrlib_writer::Entry;
	using addrlib_writer::Header;
	using testing::ExitedWithCode;

	enum class Platform
	{
		steam,
		store
	};

	// Runs again in the child, which rebuilds the same folder before its case.
	struct Install
	{
		// The path depends on the test's name alone, so each round of a loop, and a second Install
		// in the same test, gets the same folder. Wiping it first keeps a file from an earlier
		// round from being found in a later one.
		Install() : root(harness::bin_dir().parent_path() / "addrlib-games" / test_files::test_name())
		{
			fs::remove_all(root);
			fs::create_directories(plugins());
		}

		fs::path root;
		fs::path plugins() const { return root / "Data" / "SFSE" / "Plugins"; }
		// Takes the test's own platform and maps it to the library's, so the name comes from the
		// same function the reader's side declares. The version is fixed to the made-for game.
		fs::path file(Platform platform) const
		{
			return plugins() / REL::database::library_file_name(kMadeForGame,
			                       platform == Platform::steam ? REL::database::Platform::steam
			                                                   : REL::database::Platform::microsoft_store);
		}
		void write(Platform platform, std::string_view bytes) const { harness::write_file(file(platform), bytes); }

		// In the child: be the game process of this folder.
		void enter(Platform platform) const
		{
			// This has to come before the first lookup, since the database is loaded only once and
			// finds its file from the current folder. The DLL is loaded by its full path because
			// it lies in the test binaries' folder, not in the install. For the store platform
			// nothing is loaded, and that absence is what makes the process a store build.
			SetCurrentDirectoryW(root.c_str());
			if (platform == Platform::steam && !LoadLibraryW((harness::bin_dir() / "steam_api64.dll").c_str())) {
				fail("cannot load steam_api64.dll");
			}
		}

		// Exit code 2 keeps a failed check apart from the 1 of a fatal report. _Exit need not
		// flush stdio, so the message is flushed by hand first.
		[[noreturn]] static void fail(const std::string& why)
		{
			std::fprintf(stderr, "%s\n", why.c_str());
			std::fflush(stderr);
			std::_Exit(2);
		}
	};

	std::string library(const std::vector<Entry>& entries, Header header = {})
	{
		return addrlib_writer::file_bytes(header, entries);
	}

	// The first call in a process also loads the database, so reports about a bad or missing file
	// come out of this call too, not just those about the id.
	std::uint64_t lookup(std::uint64_t id)
	{
		return REL::IDDatabase::get().id2offset(id);
	}

	// Ends the child with 0 if every entry resolves to its offset.
	[[noreturn]] void expect_all_resolve(const std::vector<Entry>& entries)
	{
		// A wrong offset ends the child with 2 here, while an id that is not in the table ends it
		// with 1 inside lookup and never reaches the comparison.
		for (const auto& entry : entries) {
			if (lookup(entry.id) != entry.offset) {
				Install::fail("wrong offset for id " + std::to_string(entry.id));
			}
		}
		std::_Exit(0);
	}

	// A child's stderr after its fatal report: one box under the given caption
	// whose body names a source file ending in `file` and ends with the message.
	class ReportMatcher : public testing::MatcherInterface<const std::string&>
	{
	public:
		// The brackets are joined on here, so the expected body reads like
		// "REL/id_database.cpp(...): message". What stands between the brackets is left open, so
		// moving code within the source file breaks no test.
		ReportMatcher(std::string file, std::string message, std::string caption) :
		    file_(std::move(file) + "("),
		    message_("): " + std::move(message)),
		    caption_(std::move(caption))
		{
		}

		bool MatchAndExplain(const std::string& err, testing::MatchResultListener* listener) const override
		{
			// Finds the first of each marker that box_answerer.cpp writes. If one is missing, the
			// child ended without a complete box, and the match fails before any substring is
			// taken.
			const auto caption = err.find("box caption: ");
			const auto body = err.find("\nbox body: ");
			const auto end = err.find("\nbox end\n");
			if (caption == std::string::npos || body == std::string::npos || end == std::string::npos) {
				*listener << "no message box";
				return false;
			}
			// 13 is the length of "box caption: " and 11, used below, that of "\nbox body: " with
			// its line break. Both must change along with the text the answerer writes.
			const auto caption_text = err.substr(caption + 13, body - caption - 13);
			const auto body_text = err.substr(body + 11, end - body - 11);
			*listener << "box " << caption_text << ": " << body_text;
			// ends_with is tested before the subtraction, so the size cannot wrap below zero when
			// the body is shorter than the message. The file is searched for only in front of the
			// message, so a path quoted inside the message cannot count as the source.
			return caption_text == caption_ && body_text.ends_with(message_) &&
			       body_text.substr(0, body_text.size() - message_.size()).find(file_) != std::string::npos;
		}

		void DescribeTo(std::ostream* out) const override
		{
			*out << "a box " << caption_ << " from " << file_ << "...) ending in " << message_;
		}

	private:
		std::string file_, message_, caption_;
	};

	// The Matcher takes ownership of the raw pointer. The default caption is the test executable's
	// own name, as the database runs inside it here and not in a plugin.
	testing::Matcher<const std::string&> reports(
	    std::string file, std::string message, std::string caption = "wine_tests.exe")
	{
		return testing::Matcher<const std::string&>(
		    new ReportMatcher(std::move(file), std::move(message), std::move(caption)));
	}

	// The text is compared to the very end of the box body, so a change of wording in the report
	// needs the same change here.
	std::string id_not_found(std::uint64_t id)
	{
		return "Failed to find the id within the address library: " + std::to_string(id) +
		       "\nCompiled IDDatabase version: 2\nThis means this script extender plugin is incompatible with the "
		       "address library for this version of the game, and thus does not support it.";
	}

	// Entries in shuffled order whose offsets are mostly pointer-aligned, so many records are scaled.
	std::vector<Entry> shuffled_entries(std::size_t count)
	{
		// Seeded with the count alone, so the child, which runs the test body again, builds the
		// same entries as the parent.
		std::mt19937_64 random { count };
		std::vector<Entry> entries;
		std::uint64_t id = 1000;
		for (std::size_t i = 0; i < count; ++i) {
			// A step of 1 to 300 keeps the ids unique and rising until the shuffle, so sorting by
			// id has just one possible result.
			id += 1 + random() % 300;
			// About three in four offsets are multiples of 8 below 0x800000. The others are any
			// value below 0x7FFFFFFF, so both scaled and plain records turn up.
			entries.push_back({ id, random() % 4 ? 8 * (random() % 0x100000) : random() % 0x7FFFFFFF });
		}
		std::ranges::shuffle(entries, random);
		return entries;
	}

	// The shared table other plugins open by name: its entries, sorted by id.
	std::vector<Entry> shared_table(const wchar_t* name, std::size_t count)
	{
		// Opening, rather than creating, succeeds only while something in the system holds the
		// mapping, so a lookup must have loaded the database first.
		const HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name);
		if (!mapping) {
			Install::fail("no mapping of that name");
		}
		const auto view = static_cast<const REL::database::id_offset_entry*>(
		    MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, count * sizeof(REL::database::id_offset_entry)));
		std::vector<Entry> table;
		// A failed view leaves the table empty, which the caller then sees as a mismatch with its
		// entries.
		for (std::size_t i = 0; view && i < count; ++i) {
			table.push_back({ view[i].id, view[i].offset });
		}
		return table;
	}
}

TEST(AddressLibrary, SteamAndMicrosoftStoreBuildsEachReadTheirOwnFile)
{
	for (const auto platform : { Platform::steam, Platform::store }) {
		const Install install;
		// Both files exist and give id 100 different offsets, so reading the wrong one shows up as
		// a wrong value, 0x2000 instead of 0x1000 on Steam, rather than as a missing file.
		install.write(Platform::steam, library({ { 100, 0x1000 } }));
		install.write(Platform::store, library({ { 100, 0x2000 } }));
		const std::uint64_t expected = platform == Platform::steam ? 0x1000 : 0x2000;
		const auto child = [&] {
			install.enter(platform);
			std::_Exit(lookup(100) == expected ? 0 : 2);
		};
		EXPECT_EXIT(child(), ExitedWithCode(0), "");
	}
}

TEST(AddressLibrary, MissingFileNamesThePathItLookedFor)
{
	for (const auto& [platform, other] :
	    { std::pair { Platform::steam, Platform::store }, { Platform::store, Platform::steam } }) {
		const Install install;
		// Only the other platform's file is there. If the database fell back to it, the lookup
		// would return and the child would not end with code 1.
		install.write(other, library({ { 100, 0x1000 } }));
		const auto child = [&] {
			install.enter(platform);
			lookup(100);
		};
		EXPECT_EXIT(child(), ExitedWithCode(1),
		    reports(
		        "REL/id_database.cpp", "Failed to find address library file: \n" + install.file(platform).string()));
	}
}

TEST(AddressLibrary, BadFilesEndTheProcessWithTheirReport)
{
	const std::vector<Entry> entries { { 100, 0x1000 }, { 101, 0x1008 }, { 400, 0x800 } };
	Header old_version;
	old_version.version = { 1, 10, 30, 0 };
	Header other_build;
	other_build.version = { 1, 10, 31, 1 };
	// An 80-byte file of one-byte records after a header that counts the given number.
	const auto claiming = [](std::uint32_t count) {
		// A record takes at least one byte, so 80 bytes cannot hold the 2^31 or 2^32-1 records
		// claimed. A count of 0 is refused with the same report.
		auto file = addrlib_writer::header_bytes({}, count);
		file.resize(80, '\x11');
		return file;
	};
	Header format_1;
	format_1.format = 1;
	Header no_pointer_size;
	no_pointer_size.pointer_size = 0;
	std::string negative_name_length = library(entries);
	// Bytes 20 to 23 hold the name length, and four 0xFF bytes read as a signed 32-bit number are
	// -1. The explicit length 4 states how many bytes to take.
	negative_name_length.replace(20, 4, "\xFF\xFF\xFF\xFF", 4);
	// The header still counts three records, so the data runs out inside the last of them.
	const auto records_cut = library(entries).substr(0, library(entries).size() - 2);
	// A good record for id 100 comes first in the two cases that use it. Their header counts two,
	// so the report must come from decoding the second record, even though the id looked up was
	// already read.
	const auto first_record = addrlib_writer::record_bytes(0x00, 100, 0x1000);

	struct Case
	{
		const char* what;
		Platform platform;
		std::string bytes;
		// The end of the path of the source file that must raise the report, which tells a failure
		// in decoding from one in the database around it.
		const char* source;
		std::string message;
	};
	const Install folder;  // for the paths the messages name
	const Case cases[] = {
		{ "version 1.10.30.0", Platform::steam, library(entries, old_version), "REL/id_database.cpp",
		    "Address library version mismatch.\nRead-in: 1.10.30.0" },
		{ "version 1.10.31.1", Platform::steam, library(entries, other_build), "REL/id_database.cpp",
		    "Address library version mismatch.\nRead-in: 1.10.31.1" },
		{ "count 2^31", Platform::steam, claiming(0x80000000u), "REL/id_database.cpp",
		    library_reports::failed_to_locate(folder.file(Platform::steam).string(), "Steam") },
		{ "count 2^32-1", Platform::store, claiming(0xFFFFFFFFu), "REL/id_database.cpp",
		    library_reports::failed_to_locate(folder.file(Platform::store).string(), "Microsoft Store") },
		{ "count 0", Platform::steam, claiming(0), "REL/id_database.cpp",
		    library_reports::failed_to_locate(folder.file(Platform::steam).string(), "Steam") },
		{ "format 1", Platform::steam, library(entries, format_1), "REL/address_library.cpp",
		    "Unsupported address library format: 1\nCompiled IDDatabase version: 2\nThis means this script extender "
		    "plugin is incompatible with the address library available for this version of the game, and thus does "
		    "not support it." },
		{ "header cut short", Platform::steam, library(entries).substr(0, 30), "REL/id_database.cpp",
		    library_reports::failed_to_locate(folder.file(Platform::steam).string(), "Steam") },
		{ "records cut short", Platform::store, records_cut, "REL/id_database.cpp",
		    library_reports::failed_to_locate(folder.file(Platform::store).string(), "Microsoft Store") },
		{ "negative name length", Platform::steam, negative_name_length, "REL/id_database.cpp",
		    library_reports::failed_to_locate(folder.file(Platform::steam).string(), "Steam") },
		{ "scaled record with pointer size 0", Platform::steam,
		    addrlib_writer::header_bytes(no_pointer_size, 2) + first_record + "\x91", "REL/id_database.cpp",
		    library_reports::failed_to_locate(folder.file(Platform::steam).string(), "Steam") },
		{ "id code 8", Platform::steam,
		    addrlib_writer::header_bytes({}, 2) + first_record + addrlib_writer::record_bytes(0x18),
		    "REL/address_library.cpp", "unhandled type" },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// Makes the same path again that `folder` has, which is why the messages built before the
		// loop fit the file of each round.
		const Install install;
		install.write(c.platform, c.bytes);
		const auto child = [&] {
			install.enter(c.platform);
			lookup(100);
		};
		EXPECT_EXIT(child(), ExitedWithCode(1), reports(c.source, c.message));
	}
}

TEST(AddressLibrary, IdNotInTheTableEndsTheProcess)
{
	// The three ways to miss: 150 falls between two entries, 301 lies past the last and 99 before
	// the first. A search that settled for the nearest entry would return an offset instead of
	// ending the process.
	for (const std::uint64_t absent : { 150u, 301u, 99u }) {
		const Install install;
		install.write(Platform::steam, library({ { 100, 1 }, { 200, 2 }, { 300, 3 } }));
		const auto child = [&] {
			install.enter(Platform::steam);
			// An id that is present resolves first, so the table is known to be loaded when the
			// absent one is looked up.
			lookup(200);
			lookup(absent);
		};
		EXPECT_EXIT(child(), ExitedWithCode(1), reports("REL/id_database.cpp", id_not_found(absent)));
	}
}

TEST(AddressLibrary, UnsortedScaledFileResolvesAndIsSharedSortedUnderItsName)
{
	// The mapping's name holds the game version and ends in 0 for Steam or 1 for the store, so
	// tables of different games or platforms stay apart.
	const std::pair<Platform, const wchar_t*> cases[] = {
		{ Platform::steam, L"CommonLibSF-Offsets-v2-" VANTREL_GAME_VERSION_DASHED "-0" },
		{ Platform::store, L"CommonLibSF-Offsets-v2-" VANTREL_GAME_VERSION_DASHED "-1" }
	};
	for (const auto& [platform, mapping_name] : cases) {
		const Install install;
		const auto entries = shuffled_entries(5000);
		install.write(platform, library(entries));
		const auto child = [&] {
			install.enter(platform);
			// This lookup loads the database and so creates the mapping. Without it shared_table
			// would find nothing under the name.
			lookup(entries[0].id);
			auto sorted = entries;
			std::ranges::sort(sorted, {}, &Entry::id);
			if (shared_table(mapping_name, entries.size()) != sorted) {
				Install::fail("the shared table is not the sorted file");
			}
			expect_all_resolve(entries);
		};
		EXPECT_EXIT(child(), ExitedWithCode(0), "");
	}
}

TEST(AddressLibrary, ExistingSharedTableIsUsedWithoutDecodingTheFile)
{
	const Install install;
	// A valid header counting three records, each with id code 8: decoding would report them.
	install.write(Platform::steam, addrlib_writer::header_bytes({}, 3) + "\x08\x08\x08");
	const auto child = [&] {
		// Another plugin's table, complete and sorted, under the name for this game and platform.
		const REL::database::id_offset_entry table[3] = { { 5, 50 }, { 6, 60 }, { 9, 90 } };
		// With INVALID_HANDLE_VALUE the mapping is backed by the paging file, and it lives as long
		// as a handle or view is open. Neither is closed here, so the database finds it at the
		// first lookup, which must come after the copy below.
		const HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof table,
		    L"CommonLibSF-Offsets-v2-" VANTREL_GAME_VERSION_DASHED "-0");
		std::memcpy(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof table), table, sizeof table);
		install.enter(Platform::steam);
		// None of these ids or offsets can come from the file, so resolving them proves that the
		// existing table was used.
		expect_all_resolve({ { 5, 50 }, { 6, 60 }, { 9, 90 } });
	};
	EXPECT_EXIT(child(), ExitedWithCode(0), "");
}

TEST(AddressLibrary, TwoPluginsLoadingAtOnceBothSeeTheWholeTable)
{
	const Install install;
	const auto entries =
	    shuffled_entries(200000);  // long enough to decode and sort that the other plugin arrives meanwhile
	install.write(Platform::steam, library(entries));
	// Two file names are needed because loading the same path twice would give back the same
	// module, with a single database between the two threads.
	for (const auto* copy : { L"probe-a.dll", L"probe-b.dll" }) {
		fs::copy_file(harness::bin_dir() / "addrlib_probe.dll", install.root / copy);
	}
	const auto child = [&] {
		// The current folder belongs to the whole process, so it is set once, before any plugin
		// thread runs.
		install.enter(Platform::steam);
		using Lookup = std::uint64_t (*)(std::uint64_t);
		std::vector<Lookup> plugins;
		for (const auto* copy : { L"probe-a.dll", L"probe-b.dll" }) {
			const auto module = LoadLibraryW((install.root / copy).c_str());
			const auto entry = module ? reinterpret_cast<void*>(GetProcAddress(module, "probe_id2offset")) : nullptr;
			if (!entry) {
				Install::fail("cannot load a plugin copy");
			}
			plugins.push_back(reinterpret_cast<Lookup>(entry));
		}
		// Both start at once; a spin rather than std::latch, whose wait can miss its wake-up under MinGW.
		std::atomic<int> ready { 0 };
		// Both threads add to this counter, one for each wrong offset, so it has to be atomic.
		std::atomic<std::size_t> wrong { 0 };
		std::vector<std::thread> threads;
		for (const auto plugin : plugins) {
			// The plugin is captured by value because the loop variable is gone once its round
			// ends. What is captured by reference outlives the threads, as they are joined below.
			threads.emplace_back([&, plugin] {
				// Each thread counts itself in, then waits for the other: the first raises ready
				// to 1 and yields, the second raises it to 2, and both go on to their first
				// lookup, where the loads can overlap.
				for (++ready; ready < 2;) {
					std::this_thread::yield();
				}
				for (const auto& entry : entries) {
					wrong += plugin(entry.id) != entry.offset;
				}
			});
		}
		for (auto& thread : threads) {
			thread.join();
		}
		std::_Exit(wrong == 0 ? 0 : 2);
	};
	EXPECT_EXIT(child(), ExitedWithCode(0), "");
}

TEST(AddressLibrary, EachStandInGameWritesItsSiteFunctionsAndCalleesForItsVersion)
{
	struct Case
	{
		std::filesystem::path library;
		REL::Version version;
	};
	const harness::Game game;
	const harness::NextGame next;
	const Case cases[] = {
		{ game.write_address_library(), kMadeForGame },
		{ next.library(), harness::NextGame::kVersion },
	};
	// Filled in the order of cases, so index 0 is the made-for game and index 1 the next one.
	std::vector<std::vector<std::uint64_t>> ids_per_game;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.library.string());
		EXPECT_EQ(c.library.filename(), REL::database::library_file_name(c.version, REL::database::Platform::steam));
		REL::database::FileSource file;
		// ASSERT rather than EXPECT, since the checks further down mean nothing without a decoded
		// table.
		ASSERT_TRUE(file.open(c.library).ok());
		REL::database::istream_t in { file };
		REL::database::OwnedTable read;
		ASSERT_TRUE(REL::database::read_library(in, read, { "library.bin", {}, REL::database::Platform::steam }));
		EXPECT_EQ(read.header.version, c.version);
		EXPECT_FALSE(read.in_order) << "the entries in their own order, so the plugin sorts them";
		// The reference stays valid for this round only, as the next emplace_back may move the
		// vectors.
		auto& ids = ids_per_game.emplace_back();
		std::set<std::uint64_t> offsets;
		for (const auto& entry : read.table) {
			ids.push_back(entry.id);
			EXPECT_GT(entry.offset, 0u);
			offsets.insert(entry.offset);
		}
		// The seven site functions and their six callees, no address named twice.
		EXPECT_EQ(ids.size(), 13u);
		EXPECT_EQ(offsets.size(), ids.size());
		// The made-for row's site ids are looked for in both games. binary_search needs rising
		// ids, and ids simply keeps the order of read.table.
		for (const auto& site : kMadeForRow.sites) {
			EXPECT_TRUE(std::ranges::binary_search(ids, site.id)) << site.id;
		}
	}
	// Compares the order as well as the values, so an id added, dropped or renumbered in one game
	// fails here.
	EXPECT_EQ(ids_per_game[0], ids_per_game[1]) << "a new game version keeps the ids";
}
