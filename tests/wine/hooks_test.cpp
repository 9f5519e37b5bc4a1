#include "Plugin/shared/call_sites.h"
#include "REL/address_library.h"
#include "standin/callee_ids.h"
#include "standin/old_game_version.h"
#include "tests/wine/harness.h"
#include "tools/shared/address_library_writer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <utility>

namespace
{
	using harness::Game;

	// What sites 1 to 4 append to the root, in site order: site 2 takes kLeaves[1], Photos\. Site
	// 7 yields the root alone.
	const char* const kLeaves[] = { "Data\\", "Photos\\", "Leaf3\\", "Leaf4\\" };
	// Sites 5 and 6 both build this path.
	constexpr auto kMotdMedia = "Data\\Textures\\MOTD_Media\\";

	// The call at a site as the transcript shows it at one moment of the run.
	struct Call
	{
		// Five bytes in hex, separated by spaces; a relative call starts with E8.
		std::string bytes;
		std::uint64_t target = 0;
		std::uint64_t destination = 0;  // where the stub at the target jumps, and its module
		std::string module;             // empty when the call is no stub's
	};

	// The moment, when, is before, at-box or after. The stub part of the line is optional; without
	// it destination is 0 and module is empty. A line that does not match gives an empty Call as
	// well, so a check for an empty module would pass on it, and the failure recorded here is what
	// tells the two apart.
	Call call_at(const harness::Run& run, int site, const char* when)
	{
		static const std::regex line {
			R"(bytes=(.. .. .. .. ..) target=0x([0-9A-F]+)(?: stub-destination=0x([0-9A-F]+) module=(.*))?)"
		};
		const auto text = run.after(fmt::format("site {} {} call: ", site, when));
		std::smatch match;
		EXPECT_TRUE(std::regex_match(text, match, line)) << text;
		if (match.empty()) {
			return {};
		}
		return { match[1], std::stoull(match[2], nullptr, 16),
			match[3].matched ? std::stoull(match[3], nullptr, 16) : 0, match[4] };
	}

	// The line must be in the transcript, since stoull throws on text without a digit.
	std::uint64_t site_address(const harness::Run& run, int site)
	{
		return std::stoull(run.after(fmt::format("site {} at 0x", site)), nullptr, 16);
	}

	std::vector<std::string> log_messages(const harness::Run& run)
	{
		std::vector<std::string> messages;
		// log_lines() returns a vector of its own, so its messages can be moved out.
		for (auto& line : run.log_lines()) {
			messages.push_back(std::move(line.message));
		}
		return messages;
	}

	// The address library's entries as the stand-in wrote them.
	std::vector<addrlib_writer::Entry> library_entries(const harness::fs::path& library)
	{
		REL::database::FileSource file;
		EXPECT_TRUE(file.open(library).ok());
		REL::database::istream_t in { file };
		REL::database::OwnedTable read;
		EXPECT_TRUE(REL::database::read_library(in, read, { "library.bin", {}, REL::database::Platform::steam }));
		// Copied to the writer's own type, so that a test can change entries and write the file
		// again with file_bytes.
		std::vector<addrlib_writer::Entry> entries;
		for (const auto& entry : read.table) {
			entries.push_back({ entry.id, entry.offset });
		}
		return entries;
	}

	// Where a Microsoft Store build reads its address library; the game has none there.
	harness::fs::path store_library(const Game& game)
	{
		return game.plugins() /
		       REL::database::library_file_name(kMadeForGame, REL::database::Platform::microsoft_store);
	}

	// The stand-in as the game version before the made-for one, with its address library for that version.
	struct OldGame : Game
	{
		static constexpr REL::Version kVersion { STANDIN_OLD_GAME_VERSION_PARTS };

		OldGame()
		{
			// Game's constructor has already put the made-for library in place; once that is gone,
			// this version's file is the Steam-named library in plugins().
			harness::fs::remove(Game::library());
			write_own_library(L"StarfieldOldVersion.exe", kVersion);
		}

		harness::Run run(const std::vector<std::wstring>& args = {}) const
		{
			return Game::run(args, L"StarfieldOldVersion.exe");
		}
	};

	// The old game with a plugin whose row for it names each site's callee (VantrelCallees.dll).
	struct CalleeGame : OldGame
	{
		CalleeGame()
		{
			// copy_file refuses to overwrite, so the usual plugin goes first. The copy takes over
			// its name, which the tests expect as the module's name.
			harness::fs::remove(plugins() / "Vantrel.dll");
			harness::fs::copy_file(harness::bin_dir() / "VantrelCallees.dll", plugins() / "Vantrel.dll");
		}

		// Hides Game::library(), which would name the made-for version's file that OldGame
		// removed.
		harness::fs::path library() const
		{
			return plugins() / REL::database::library_file_name(kVersion, REL::database::Platform::steam);
		}
	};

	// A missing id fails the test but returns 0, so the caller still goes on to its own
	// comparison.
	std::uint64_t offset_of(const std::vector<addrlib_writer::Entry>& entries, std::uint64_t id)
	{
		const auto entry = std::ranges::find(entries, id, &addrlib_writer::Entry::id);
		EXPECT_NE(entry, entries.end()) << id;
		return entry == entries.end() ? 0 : entry->offset;
	}

	// Compared whole with a log message, so it has to match the plugin's text to the letter.
	std::string version_warning(const REL::Version& game)
	{
		return fmt::format("This game is version {0}, but Vantrel was made for game version {1}; the game may not "
		                   "work with it. Look for a Vantrel update for game version {0}.",
		    game.string("."), kMadeForGame.string("."));
	}

	// What a site that does not fit a game of another version reports, as a pattern.
	std::string update_advice(const REL::Version& game)
	{
		// The dots of a version would match any character in a pattern, so 1.2.3 becomes 1\.2\.3.
		const auto escaped = [](const REL::Version& version) {
			return std::regex_replace(version.string("."), std::regex { R"(\.)" }, R"(\.)");
		};
		return fmt::format(R"(Vantrel was made for game version {1}, but this game is version {0}\. Look for a )"
		                   R"(Vantrel update for game version {0}\.)",
		    escaped(game), escaped(kMadeForGame));
	}

	std::string forward_line(int site, const std::string& root_text, const std::string& path_root)
	{
		return fmt::format("site {} after: args123=unchanged stack-args=unchanged return=site+5 result=unchanged a4={} "
		                   "path={}",
		    site, root_text, path_root + kLeaves[site - 1]);
	}

	// The root must end in a backslash, as the leaves are joined to it directly.
	void expect_redirected(const harness::Run& run, const std::string& root)
	{
		for (int site = 1; site <= 4; ++site) {
			EXPECT_TRUE(run.has(forward_line(site, root, root))) << run.after(fmt::format("site {} after: ", site));
		}
		EXPECT_TRUE(run.has("site 5 after: path=" + root + kMotdMedia));
		EXPECT_TRUE(run.has("site 6 after: path=" + root + kMotdMedia));
		EXPECT_TRUE(run.has("site 7 after: result=0 overrun=no path=" + root));
	}

	// One fatal report, and while its box waits the game still runs its own code at every site.
	void expect_report_before_any_patch(const harness::Run& run, const char* body)
	{
		// The body is a regular expression that has to match the whole text, so callers escape the
		// dots, plus signs and parentheses in it.
		EXPECT_EQ(run.exit_code, 1u);
		ASSERT_EQ(run.boxes.size(), 1u);
		EXPECT_TRUE(std::regex_match(run.boxes[0].body, std::regex { body })) << run.boxes[0].body;
		// The at-box lines show the sites while the box waited, so a patch made before the report
		// would show a module here.
		for (int site = 1; site <= 7; ++site) {
			EXPECT_TRUE(call_at(run, site, "at-box").module.empty()) << "site " << site << " was patched";
		}
	}
}

TEST(Hooks, EverySiteCallsAStubThatJumpsIntoThePlugin)
{
	const auto run = Game {}.run();
	ASSERT_EQ(run.exit_code, 0u);
	std::map<std::uint64_t, std::set<int>> sites_per_stub;
	for (int site = 1; site <= 7; ++site) {
		const auto call = call_at(run, site, "after");
		EXPECT_EQ(call.bytes.substr(0, 2), "E8") << site;
		EXPECT_EQ(call.module, "Vantrel.dll") << "site " << site;
		EXPECT_NE(call.target, call_at(run, site, "before").target) << site;
		sites_per_stub[call.target].insert(site);
	}
	// Six stubs, side by side, 14 bytes each; the two MOTD_Media sites share one.
	ASSERT_EQ(sites_per_stub.size(), 6u);
	// The map is sorted by address, so this is the distance from the first stub to the last: five
	// steps of 14 bytes, 70 in all.
	EXPECT_EQ(sites_per_stub.rbegin()->first - sites_per_stub.begin()->first, 5u * 14);
	EXPECT_EQ(sites_per_stub[call_at(run, 5, "after").target], (std::set<int> { 5, 6 }));
}

TEST(Hooks, TheGameBuildsItsPathsFromTheInstallFolder)
{
	const Game game;
	const auto run = game.run();
	ASSERT_EQ(run.exit_code, 0u);
	EXPECT_EQ(run.install_root(), game.root.string() + "\\");
	expect_redirected(run, run.install_root());
}

TEST(Hooks, AnInstallFolderAtADriveRootKeepsBothBackslashes)
{
	const Game game { "T:\\" };
	const auto run = game.run();
	ASSERT_EQ(run.exit_code, 0u);
	// The root's own text, T:\, ends in a backslash and one more is added, so the paths begin with
	// T: and two backslashes; the literal doubles each.
	expect_redirected(run, "T:\\\\");
}

TEST(Hooks, ABufferTooSmallForTheInstallFolderIsLeftEmpty)
{
	// Site 7 gets a size of 5, less than the install folder's path needs. It has to report a
	// result other than 0 and an empty path without an overrun, and the game goes on to its normal
	// exit.
	const auto run = Game {}.run({ L"--site7-size=5" });
	EXPECT_EQ(run.exit_code, 0u);
	EXPECT_TRUE(run.has("site 7 after: result=34 overrun=no path=")) << run.after("site 7 after: ");
	EXPECT_TRUE(run.has("exit: normal"));
}

TEST(Hooks, OnlyTheFirstMessageOfTypeZeroPatches)
{
	struct Case
	{
		const wchar_t* messages;
		bool patched;
	};
	for (const auto& c :
	    { Case { L"--messages=1,2,3", false }, Case { L"--messages=", false }, Case { L"--messages=1", false },
	        Case { L"--messages=0", true }, Case { L"--messages=0,0", true }, Case { L"--messages=4,0,0,1", true } }) {
		const auto run = Game {}.run({ c.messages });
		// The exit code is 0 in both outcomes: a run without message 0 is left unpatched and still
		// ends normally.
		ASSERT_EQ(run.exit_code, 0u) << harness::fs::path { c.messages };
		if (c.patched) {
			expect_redirected(run, run.install_root());
		} else {
			// Without the patch, sites 1 to 4 still build their paths below My Games, and the
			// seven calls keep the targets they had.
			const auto my_games = run.my_games_root();
			for (int site = 1; site <= 4; ++site) {
				EXPECT_TRUE(run.has(forward_line(site, my_games, my_games))) << site;
			}
			for (int site = 1; site <= 7; ++site) {
				EXPECT_EQ(call_at(run, site, "after").target, call_at(run, site, "before").target) << site;
			}
		}
	}
}

TEST(Hooks, ASiteThatHoldsNoRelativeCallEndsTheGameUnpatched)
{
	for (int site = 1; site <= 7; ++site) {
		const auto run = Game {}.run({ L"--break-site=" + std::to_wstring(site) });
		// The report names the site by the id and offset of the made-for row and quotes the byte
		// found in place of E8.
		const auto& where = kMadeForRow.sites[site - 1];
		SCOPED_TRACE(site);
		expect_report_before_any_patch(
		    run, fmt::format(R"(hooks\.cpp\(\d+\): Patch site {}\+{} does not hold a relative call \(found byte )"
		                     R"(0x90\); the address library does not match this game\.)",
		             where.id, where.offset)
		             .c_str());
		// Breaking a late site shows the order: with site 7 broken, sites 1 to 6 would already
		// have new targets if each were patched as soon as it was checked. All seven have to pass
		// before the first is written.
		for (int other = 1; other <= 7; ++other) {
			EXPECT_EQ(call_at(run, other, "at-box").target, call_at(run, other, "before").target) << other;
		}
	}
}

TEST(Hooks, TheLogShowsEachPatchedSiteAndTheCount)
{
	// Also when an earlier plugin has left too little of the host's branch pool for the stubs.
	for (const auto& args : { std::vector<std::wstring> {}, std::vector<std::wstring> { L"--pool-left=64" } }) {
		// 64 bytes are fewer than the 6 * 14 = 84 that the stubs take.
		const auto run = Game {}.run(args);
		ASSERT_EQ(run.exit_code, 0u);
		std::vector<std::string> expected { "Vantrel v20400 loaded" };
		for (int site = 1; site <= 7; ++site) {
			const auto after = call_at(run, site, "after");
			// The addresses can differ between runs, so they come from this run's transcript: the
			// game's target before the patch, the stub called now and the place in the plugin
			// where the stub jumps.
			expected.push_back(fmt::format("site {} ({}+{}) at 0x{:X}: call 0x{:X} -> stub 0x{:X} -> 0x{:X}", site,
			    kMadeForRow.sites[site - 1].id, kMadeForRow.sites[site - 1].offset, site_address(run, site),
			    call_at(run, site, "before").target, after.target, after.destination));
		}
		expected.push_back("7 of 7 call sites patched");
		const auto messages = log_messages(run);
		// Other messages may come first, so the last nine are compared: one for loading, seven for
		// the sites and the count. This check keeps the start of that range inside the vector.
		ASSERT_GE(messages.size(), expected.size()) << run.log;
		EXPECT_EQ(
		    std::vector<std::string>(messages.end() - static_cast<std::ptrdiff_t>(expected.size()), messages.end()),
		    expected)
		    << run.log;
	}
}

TEST(Hooks, MessageOneAfterMessageZeroInstallsNothingASecondTime)
{
	const auto run = Game {}.run();
	ASSERT_EQ(run.exit_code, 0u);
	EXPECT_EQ(run.starting("message: "),
	    (std::vector<std::string> { "message: type=0 to handle=1", "message: type=1 to handle=1" }));
	const auto messages = log_messages(run);
	// A second round of patching would add seven more site lines and another count.
	EXPECT_EQ(std::ranges::count_if(messages, [](const std::string& line) { return line.starts_with("site "); }), 7)
	    << run.log;
	EXPECT_EQ(std::ranges::count(messages, "7 of 7 call sites patched"), 1) << run.log;
	expect_redirected(run, run.install_root());
}

TEST(Hooks, GameThreadsRunThroughTheSitesWhileTheyArePatched)
{
	const auto run = Game {}.run({ L"--hammer=6" });
	ASSERT_EQ(run.exit_code, 0u);
	const auto hammer = run.after("hammer: ");
	std::smatch counts;
	ASSERT_TRUE(std::regex_match(hammer, counts, std::regex { R"(original=(\d+) redirected=(\d+) bad=(\d+))" }))
	    << hammer;
	// Some sites' displacements straddle a 64-byte line.
	std::set<std::uint64_t> line_offsets;
	for (int site = 1; site <= 7; ++site) {
		line_offsets.insert(site_address(run, site) % 64);
	}
	// The displacement fills the four bytes after E8. At offset 60 it covers 61 to 64 and crosses
	// into the next line, as it also does from 61 and 62. At 59 it ends on byte 63, and at 63 it
	// lies wholly in the next line, so these three offsets are the ones that straddle.
	for (const auto straddling : { 60u, 61u, 62u }) {
		EXPECT_TRUE(line_offsets.contains(straddling)) << straddling;
	}
	// Calls ran through the sites both before and after the patch, and none got a wrong result.
	EXPECT_GT(std::stoull(counts[1]), 0u);
	// With either count at zero, the patch would not have been made amid running calls, and a bad
	// count of 0 would prove little.
	EXPECT_GT(std::stoull(counts[2]), 0u);
	EXPECT_EQ(counts[3], "0");
	expect_redirected(run, run.install_root());
}

// The host runs the plugin only with the library's Steam-named file, which a
// Microsoft Store build does not read: the plugin's own report is that build's.
TEST(Hooks, WithoutItsAddressLibraryFileTheGameEndsUnpatched)
{
	const Game game;
	const auto library = store_library(game);
	const auto run = game.run({ L"--no-steam" });
	EXPECT_EQ(run.exit_code, 1u);
	ASSERT_EQ(run.boxes.size(), 1u);
	// The body opens with other text, so just its end is compared.
	EXPECT_TRUE(run.boxes[0].body.ends_with("Failed to find address library file: \n" + library.string()))
	    << run.boxes[0].body;
}

// The accented letter lies outside ASCII, so a path converted through the wrong code page would
// not compare equal.
TEST(Hooks, TheMissingFileReportShowsAnAccentedInstallFolderFaithfully)
{
	const Game game { harness::bin_dir().parent_path() / "wine-games" / L"Caf\u00E9 Spiel" };
	const auto library = store_library(game);
	const auto run = game.run({ L"--no-steam" });
	ASSERT_EQ(run.boxes.size(), 1u);
	// Box text is compared as UTF-8, as the harness reads it.
	EXPECT_TRUE(run.boxes[0].body.ends_with(reinterpret_cast<const char*>(library.u8string().c_str())))
	    << run.boxes[0].body;
}

TEST(Hooks, ASiteOutsideTheGamesCodeEndsTheGameUnpatched)
{
	const Game game;
	const auto library = game.library();
	auto entries = library_entries(library);
	for (auto& entry : entries) {
		// The second site's identifier now points far beyond the image, where nothing is mapped.
		if (entry.id == 139670) {
			entry.offset = 0x7FFF00000000;
		}
	}
	// The file is written again whole with one entry moved, so the failure comes from the site's
	// address and not from a missing id.
	harness::write_file(library, addrlib_writer::file_bytes(addrlib_writer::Header {}, entries));

	expect_report_before_any_patch(game.run(),
	    R"(hooks\.cpp\(\d+\): Patch site 139670\+812 lies outside the game's code; the address )"
	    R"(library does not match this game\.)");
}

TEST(Hooks, AnotherGameVersionIsWarnedOfBeforeThePatches)
{
	const auto run = OldGame {}.run();
	ASSERT_EQ(run.exit_code, 0u);
	const auto messages = log_messages(run);
	const auto warning = std::ranges::find(messages, version_warning(OldGame::kVersion));
	ASSERT_NE(warning, messages.end()) << run.log;
	// The message right after the warning is site 1's, so the warning came ahead of the site lines
	// with nothing logged between.
	EXPECT_TRUE(warning[1].starts_with("site 1 (")) << run.log;
	EXPECT_EQ(messages.back(), "7 of 7 call sites patched");
}

TEST(Hooks, OnAnotherGameVersionASiteThatDoesNotFitAsksForAVantrelUpdate)
{
	const auto run = OldGame {}.run({ L"--break-site=5" });
	// On the made-for version this report ends by blaming the address library; here the update
	// advice takes that place.
	expect_report_before_any_patch(
	    run, (R"(hooks\.cpp\(\d+\): Patch site 134324\+569 does not hold a relative call \(found byte 0x90\); )" +
	             update_advice(OldGame::kVersion))
	             .c_str());
	const auto messages = log_messages(run);
	// The warning is in the log even though the run ends without a patch.
	EXPECT_NE(std::ranges::find(messages, version_warning(OldGame::kVersion)), messages.end()) << run.log;
}

TEST(Hooks, TheNextGameVersionWithoutARowIsWarnedOfAndItsMovedSitesAreNotPatched)
{
	// Its library loads, but the made-for row's first site is no call there: its call moved.
	const auto run = harness::NextGame {}.run();
	expect_report_before_any_patch(
	    run, (R"(hooks\.cpp\(\d+\): Patch site 130787\+130 does not hold a relative call \(found byte 0x90\); )" +
	             update_advice(harness::NextGame::kVersion))
	             .c_str());
	const auto messages = log_messages(run);
	EXPECT_NE(std::ranges::find(messages, version_warning(harness::NextGame::kVersion)), messages.end()) << run.log;
}

TEST(Hooks, ARowThatNamesTheCalleesPatchesSitesThatCallThem)
{
	const CalleeGame game;
	const auto run = game.run();
	ASSERT_EQ(run.exit_code, 0u);
	const auto lines = run.log_lines();
	// A version with a row of its own gets no version warning, unlike the plain OldGame runs of
	// the same program.
	EXPECT_EQ(std::ranges::count(lines, "warning", &harness::LogLine::level), 0) << run.log;
	const auto messages = log_messages(run);
	EXPECT_NE(std::ranges::find(messages, "Using the call sites of game version " + OldGame::kVersion.string(".") +
	                                          " (Steam and Microsoft Store)"),
	    messages.end())
	    << run.log;
	EXPECT_EQ(messages.back(), "7 of 7 call sites patched");
	expect_redirected(run, run.install_root());
}

TEST(Hooks, ACallOutOfTheGamesCodeIsTakenForAnotherPluginsHookAndPatched)
{
	// One site of each kind: the patch at 2 calls on to the function it finds, while the patch at
	// 6 takes its place, and the log line differs to match.
	for (const int site : { 2, 6 }) {
		SCOPED_TRACE(site);
		const auto run = CalleeGame {}.run({ L"--hook-site=" + std::to_wstring(site) });
		ASSERT_EQ(run.exit_code, 0u);
		// "0x<stub> -> 0x<callee>"
		const auto hooked = run.after(fmt::format("site {} hooked: call 0x", site));
		// The prefix already took the first 0x. In "7F10 -> 0x1400" stoull stops at the space and
		// gives 0x7F10; skipping the five characters of "-> 0x" then leaves the callee, 0x1400.
		const auto stub = std::stoull(hooked, nullptr, 16);
		const auto callee = std::stoull(hooked.substr(hooked.find("-> 0x") + 5), nullptr, 16);
		const auto& where = kMadeForRow.sites[site - 1];
		const auto messages = log_messages(run);
		EXPECT_NE(std::ranges::find(messages,
		              fmt::format("site {} ({}+{}) calls 0x{:X}, outside the game's code, not its callee {} at 0x{:X}: "
		                          "taken as another plugin's hook, which Vantrel's patch {}",
		                  site, where.id, where.offset, stub, game::kCalleeIds[site - 1], callee,
		                  site <= 4 ? "calls on to" : "takes the place of")),
		    messages.end())
		    << run.log;
		EXPECT_EQ(messages.back(), "7 of 7 call sites patched");
		EXPECT_EQ(call_at(run, site, "after").module, "Vantrel.dll");
		// At a forwarding site the game's function is reached through the other plugin's hook.
		expect_redirected(run, run.install_root());
	}
}

// A wrong target inside the game's code is not taken for a hook, unlike one outside it. That and a
// callee the library cannot resolve both end the run before any patch.
TEST(Hooks, ASiteThatDoesNotCallItsRowsCalleeInTheGamesCodeEndsTheGameUnpatched)
{
	struct Case
	{
		const char* what;
		int site;
		std::vector<std::wstring> args;
		// Chooses the expected report: a wrong target when true, an id missing from the library
		// when false.
		bool callee_in_library;
	};
	const Case cases[] = {
		{ "a forwarding site calls another game function", 3, { L"--retarget-site=3" }, true },
		{ "a copying site calls another game function", 7, { L"--retarget-site=7" }, true },
		{ "the callee's id is not in the library", 3, {}, false },
		{ "the id of a callee of two sites is not in the library", 5, {}, false },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// Built anew for each case, since the last two change the library.
		const CalleeGame game;
		auto entries = library_entries(game.library());
		const auto& where = kMadeForRow.sites[c.site - 1];
		const auto callee = game::kCalleeIds[c.site - 1];
		std::string body;
		if (c.callee_in_library) {
			// The retargeted call is expected at the entry of the site's own id, the place the
			// site's offset counts from. Addresses are padded to eight digits, so 0x1234 is
			// written 0x00001234.
			body = fmt::format(R"(hooks\.cpp\(\d+\): Patch site {}\+{} calls rva 0x{:08X} in the game's code, not its )"
			                   R"(callee {} at rva 0x{:08X}; the address library does not match this game\.)",
			    where.id, where.offset, offset_of(entries, where.id), callee, offset_of(entries, callee));
		} else {
			// In the last case the callee belongs to two sites, and the one box is for site 5.
			std::erase_if(entries, [&](const addrlib_writer::Entry& entry) { return entry.id == callee; });
			addrlib_writer::Header header;
			// The header carries the old game's version, the same one that library() puts into the
			// file's name.
			header.version = { STANDIN_OLD_GAME_VERSION_PARTS };
			harness::write_file(game.library(), addrlib_writer::file_bytes(header, entries));
			body = fmt::format(R"(hooks\.cpp\(\d+\): Patch site {}\+{}: the id {} of its callee is not in the )"
			                   R"(address library; the address library does not match this game\.)",
			    where.id, where.offset, callee);
		}
		expect_report_before_any_patch(game.run(c.args), body.c_str());
	}
}
