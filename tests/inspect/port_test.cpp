/*
 * Builds pairs of synthetic games, an old and a new one, writes them with their address libraries
 * into a scratch folder, runs the inspect tool on them and compares exit code, output and error
 * stream with the expected text. A pair begins as two Design values, which port_games::build turns
 * into images and rvas; a case edits the designs before that step or the built games after it, and
 * place() writes the files and returns the arguments. Expected lines hold tokens such as {fn 3},
 * which expand() fills from the same built games. Namespace-scope strings are initialised in the
 * order they stand, so a constant must come before those made from it.
 */
#include "Plugin/game_version.h"
#include "Plugin/shared/call_sites.h"
#include "tests/inspect/tool_run.h"
#include "tests/support/port_games.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <functional>
#include <regex>

namespace
{
	namespace fs = std::filesystem;
	using port_games::Built;
	using port_games::Data;
	using port_games::Design;
	using port_games::Layout;
	using port_games::Reference;
	using port_games::Way;
	using tool_run::lines_of;
	using tool_run::run_tool;

	// One test's pair of built games with what place() needs to lay them out. Tests fill it by
	// position, as in { old, new, on_steam, { "--write-rows", path } }, so the order of the
	// members matters. The old game has no platform switch, because place() writes its
	// steam_api64.dll in every case.
	struct Games
	{
		Built old_game;
		Built new_game;
		bool new_on_steam = true;
		std::vector<std::string> options {};  // after --port
	};

	// Takes the version from the design and the entries from the built game. Because the two come
	// apart, a caller can pair a game with a design of another version, as
	// old_library_of_another_version does, and entries erased or added after the build still reach
	// the file.
	std::string library(const Built& built, const Design& design)
	{
		addrlib_writer::Header header;
		header.version = design.version;
		return addrlib_writer::file_bytes(header, built.game.entries);
	}

	// Each game in a folder of its own, its library beside it; the arguments for --port.
	std::vector<std::string> place(
	    const fs::path& folder, const Games& games, const std::string& old_library, const std::string& new_library)
	{
		// The two executables share one file name, so each game needs its own folder; the presence
		// of steam_api64.dll can then differ between them.
		const auto old_dir = folder / "old";
		const auto new_dir = folder / "new";
		test_files::write_file(old_dir / "Starfield.exe", pe_writer::file_bytes(games.old_game.game.image));
		test_files::write_file(old_dir / "steam_api64.dll", "MZ");
		test_files::write_file(old_dir / "old.bin", old_library);
		test_files::write_file(new_dir / "Starfield.exe", pe_writer::file_bytes(games.new_game.game.image));
		if (games.new_on_steam) {
			test_files::write_file(new_dir / "steam_api64.dll", "MZ");
		}
		test_files::write_file(new_dir / "new.bin", new_library);
		// Callers rely on this order: the mode, the options, then old game, old library, new game,
		// new library. They insert further options at begin() + 1, just behind the mode, and the
		// disassembly tests, which pass no options, read the four paths as elements 1 to 4.
		std::vector<std::string> arguments { "--port" };
		arguments.insert(arguments.end(), games.options.begin(), games.options.end());
		arguments.insert(arguments.end(), { (old_dir / "Starfield.exe").string(), (old_dir / "old.bin").string(),
		                                      (new_dir / "Starfield.exe").string(), (new_dir / "new.bin").string() });
		return arguments;
	}

	// One pair of games and what porting between them must print. layout edits the designs, and so
	// where code and calls fall; change edits the finished games, such as a library entry or an
	// instruction byte. Both are called without a check for empty, so a case that needs just one
	// passes no_layout or no_change for the other.
	struct Case
	{
		// Becomes part of the test's name, so it must be unique and made of letters, digits and
		// underscores.
		std::string name;
		std::function<void(Design& old_design, Design& new_design)> layout;
		std::function<void(Games&)> change;
		int exit_code;
		// Each is searched for on its own, so they need be neither complete nor in the output's
		// order.
		std::vector<std::string> lines;  // whole lines; {offset N}, {site N} and {fn N} are the new game's
		// The last line of the output, compared whole and without expand(), so it can hold no
		// token.
		std::string last;
	};

	// GoogleTest finds this by argument-dependent lookup and prints the name for a parameter;
	// without it a failure would show the struct's raw bytes.
	void PrintTo(const Case& c, std::ostream* os)
	{
		*os << c.name;
	}

	// {offset N} is site N's offset in the new game; {site N}, {block N}, {table N}, {fn N}, {end N} and
	// {callee N} are the RVAs there of its call, its block, the jump table before it, its function, its
	// first part's end and its callee, or in the old game after "old ", each with +K or -K added where
	// given; {helper} is the RVA of the function each function calls first.
	std::string expand(const std::string& text, const Games& games)
	{
		// Group 1 marks the old game, group 2 is the kind, group 3 the site and group 4 a signed
		// number to add: in {old table 3-2} they are "old ", "table", "3" and "-2". Text in braces
		// that does not match stays as it is, which is why {note N} in the disassembly test is
		// replaced before a line gets here.
		static const std::regex kToken {
			R"(\{(old )?(offset|site|block|table|fn|end|callee) ([1-7])([+-][0-9]+)?\}|\{helper\})"
		};
		std::string out;
		// Marks the end of the last token: the plain text between two tokens is copied when the
		// second is met, and the rest after the loop.
		auto from = text.cbegin();
		for (std::sregex_iterator token { text.begin(), text.end(), kToken }, end; token != end; ++token) {
			const auto& match = *token;
			out.append(from, match[0].first);
			from = match[0].second;
			// This token has no groups, so it must be handled before match[3] is read: std::stoi
			// would throw on an empty string.
			if (match[0] == "{helper}") {
				out += fmt::format("0x{:08X}", port_games::kHelperRva);
				continue;
			}
			const auto& built = match[1].matched ? games.old_game : games.new_game;
			const auto i = static_cast<std::size_t>(std::stoi(match[3]) - 1);
			const auto what = match[2].str();
			// The last branch, the function's start, is for fn, the one kind not named here.
			auto value = what == "offset"   ? built.site_rva[i] - built.function_rva[i]
			             : what == "site"   ? built.site_rva[i]
			             : what == "block"  ? built.block_rva[i]
			             : what == "table"  ? built.table_rva[i]
			             : what == "end"    ? built.function_end[i]
			             : what == "callee" ? built.callee_rva[i]
			                                : built.function_rva[i];
			// A negative number works through unsigned wrap-around: -6 becomes 0xFFFFFFFA, and
			// adding it to 0x1086 gives 0x1080.
			value += match[4].matched ? static_cast<std::uint32_t>(std::stoi(match[4])) : 0;
			// Offsets are printed in decimal and rvas as 0x with eight hex digits, as in the
			// tool's lines: 137, but 0x00001E00.
			out += what == "offset" ? std::to_string(value) : fmt::format("0x{:08X}", value);
		}
		return out.append(from, text.cend());
	}

	void no_layout(Design&, Design&) {}
	void no_change(Games&) {}

	// Drops the entries with this id from the list and leaves the image alone, so the code is
	// still there but has no id. It must run before library() turns the entries into bytes.
	void erase_id(Built& built, std::uint64_t id)
	{
		std::erase_if(built.game.entries, [&](const addrlib_writer::Entry& entry) { return entry.id == id; });
	}

	std::string row_name(const CallSiteRow& row)
	{
		return fmt::format("{}.{}.{}.{} ({})", row.game.major, row.game.minor, row.game.patch, row.game.build,
		    row.platform ? REL::database::platform_name(*row.platform) : "Steam and Microsoft Store");
	}

	// The rows Vantrel ships, whichever they are, as the porter lists them.
	std::string shipped_rows()
	{
		// Read from the compiled-in table, so the expected text follows when a row is added or
		// moved.
		std::vector<std::string> names;
		for (const auto& row : kCallSites) {
			names.push_back(row_name(row));
		}
		return fmt::format("{}", fmt::join(names, ", "));
	}

	// Both verdicts stand above kCases because its elements copy them during initialisation. This
	// one fits cases where exactly one site fails; with more, the wording turns to "sites have",
	// so those cases spell it out.
	const std::string kOneMissing = "no row for 1.10.99.0 (Steam): 1 of the seven sites has no new offset";
	// The first platform belongs to the row the sites come from, which holds for both, and the
	// second to the new game.
	const std::string kAllFound = "found all seven sites from " VANTREL_GAME_VERSION_TEXT
	                              " (Steam and Microsoft Store) in 1.10.99.0 (Steam): add "
	                              "its row to kCallSites in Plugin/shared/call_sites.h";

	const std::string kOldOnSteam =
	    "old game: " VANTREL_GAME_VERSION_TEXT ", platform: Steam (steam_api64.dll next to the game)";
	const std::string kNewOnSteam = "new game: 1.10.99.0, platform: Steam (steam_api64.dll next to the game)";

	// Each case starts from made_for() and moved(). In moved() the call of site N lies 7 * N bytes
	// further into its function: site 1 goes from 130 to 137, site 3 from 679 to 700, site 7 from
	// 370 to 419. A case that keeps the new site there can write its offset as a number, while one
	// that puts it in another part uses {offset N}. Callee ids are 900000 + N, with 900000 for the
	// helper.
	const Case kCases[] = {
		{ "shifted_calls_and_moved_callees", no_layout, no_change, 0,
		    { kOldOnSteam, kNewOnSteam, "site 1  130787+130 -> 130787+137  (callee 900001, call 1 of 1)",
		        "site 2  139670+812 -> 139670+826  (callee 900002, call 1 of 1)",
		        "site 3  139689+679 -> 139689+700  (callee 900003, call 1 of 1)",
		        "site 4  139722+35 -> 139722+63  (callee 900004, call 1 of 1)",
		        "site 5  134324+569 -> 134324+604  (callee 900005, call 1 of 1)",
		        "site 6  134326+331 -> 134326+373  (callee 900006, call 1 of 1)",
		        "site 7  211739+370 -> 211739+419  (callee 900007, call 1 of 1)",
		        "{ { 1, 10, 99, 0 }, REL::database::Platform::steam, { { { 130787, 137, 900001 }, { 139670, 826, "
		        "900002 }, { 139689, 700, 900003 }, { 139722, 63, 900004 }, { 134324, 604, 900005 }, { 134326, 373, "
		        "900006 }, { 211739, 419, 900007 } } } }," },
		    kAllFound },
		{ "to_microsoft_store", no_layout, [](Games& g) { g.new_on_steam = false; }, 0,
		    { kOldOnSteam, "new game: 1.10.99.0, platform: Microsoft Store (no steam_api64.dll next to the game)",
		        "{ { 1, 10, 99, 0 }, REL::database::Platform::microsoft_store, { { { 130787, 137, 900001 }, { 139670, "
		        "826, 900002 }, { 139689, 700, 900003 }, { 139722, 63, 900004 }, { 134324, 604, 900005 }, { 134326, "
		        "373, 900006 }, { 211739, 419, 900007 } } } }," },
		    "found all seven sites from " VANTREL_GAME_VERSION_TEXT
		    " (Steam and Microsoft Store) in 1.10.99.0 (Microsoft Store): add its row to "
		    "kCallSites in Plugin/shared/call_sites.h" },
		{ "platform_given_over_the_files", no_layout,
		    [](Games& g) {
		        // The option outranks the files for both games: the old one has its
		        // steam_api64.dll and is still taken as Microsoft Store. The row the sites come
		        // from covers both platforms, so they are found all the same.
		        g.new_on_steam = false;
		        g.options = { "--platform", "store" };
		    },
		    0,
		    { "old game: " VANTREL_GAME_VERSION_TEXT
		      ", platform: Microsoft Store (--platform store; steam_api64.dll next to the game)",
		        "new game: 1.10.99.0, platform: Microsoft Store (--platform store; no steam_api64.dll next to the "
		        "game)",
		        "{ { 1, 10, 99, 0 }, REL::database::Platform::microsoft_store, { { { 130787, 137, 900001 }, { 139670, "
		        "826, 900002 }, { 139689, 700, 900003 }, { 139722, 63, 900004 }, { 134324, 604, 900005 }, { 134326, "
		        "373, 900006 }, { 211739, 419, 900007 } } } }," },
		    "found all seven sites from " VANTREL_GAME_VERSION_TEXT
		    " (Steam and Microsoft Store) in 1.10.99.0 (Microsoft Store): add its row to "
		    "kCallSites in Plugin/shared/call_sites.h" },
		{ "steam_given_for_a_store_folder", no_layout,
		    [](Games& g) {
		        // The reverse of the case before: no steam_api64.dll lies in the folder, and the
		        // option makes the game Steam.
		        g.new_on_steam = false;
		        g.options = { "--platform", "steam" };
		    },
		    0, { "new game: 1.10.99.0, platform: Steam (--platform steam; no steam_api64.dll next to the game)" },
		    kAllFound },
		{ "callee_called_several_times",
		    [](Design& o, Design& n) {
		        // One more call before the site and one after it give 3 calls, the site's being
		        // number 2. Both games must change alike, or the counts would differ and the site
		        // would be refused as in count_changed. A site matched by its order also gets its
		        // new function listed below it.
		        for (auto* design : { &o, &n }) {
			        design->sites[2].before = 1;
			        design->sites[2].after = 1;
		        }
		    },
		    no_change, 0,
		    { "site 3  139689+679 -> 139689+700  (callee 900003, by order, call 2 of 3)",
		        "  in the new game, function 139689 at rva {fn 3}, parts rva {fn 3} to {end 3}",
		        "    call at rva {site 3} to rva {callee 3} (id 900003), the callee" },
		    kAllFound },
		{ "count_changed", [](Design&, Design& n) { n.sites[3].after = 1; }, no_change, 1,
		    { "site 4  139722+35: no new offset: the calls to callee 900004 went from 1 to 2",
		        "site 5  134324+569 -> 134324+604  (callee 900005, call 1 of 1)" },
		    kOneMissing },
		{ "no_call_left", [](Design&, Design& n) { n.sites[4].call = false; }, no_change, 1,
		    { "site 5  134324+569: no new offset: no call to callee 900005 is left",
		        "  in the new game, function 134324 at rva {fn 5}, parts rva {fn 5} to {end 5}",
		        "    call at rva {fn 5} to rva {helper} (id 900000)" },
		    kOneMissing },
		{ "id_gone", no_layout, [](Games& g) { erase_id(g.new_game, 134326); }, 1,
		    { "site 6  134326+331: no new offset: id 134326 is gone from the new library" }, kOneMissing },
		{ "callee_id_gone", no_layout, [](Games& g) { erase_id(g.new_game, port_games::callee_id(1)); }, 1,
		    { "site 1  130787+130: no new offset: the callee's id 900001 is gone from the new library" }, kOneMissing },
		{ "callee_without_an_id", no_layout, [](Games& g) { erase_id(g.old_game, port_games::callee_id(7)); }, 1,
		    { "site 7  211739+370: no new offset: the callee at rva 0x00001E70 has no id in the old library" },
		    kOneMissing },
		{ "callee_with_two_ids", no_layout,
		    [](Games& g) {
		        // Index 6 is site 7. With a second id for its callee in the old library, no single
		        // id names the callee, so the site is refused and both ids are shown.
		        g.old_game.game.entries.push_back({ 900099, g.old_game.callee_rva[6] });
		    },
		    1,
		    { "site 7  211739+370: no new offset: the callee at rva 0x00001E70 has 2 ids in the old library (900007, "
		      "900099)" },
		    kOneMissing },
		{ "new_callee_with_two_ids", no_layout,
		    [](Games& g) {
		        // The same doubling in the new library must change nothing: id 900007 still stands
		        // for one rva there.
		        g.new_game.game.entries.push_back({ 900099, g.new_game.callee_rva[6] });
		    },
		    0, { "site 7  211739+370 -> 211739+419  (callee 900007, call 1 of 1)" }, kAllFound },
		{ "decoy_immediate_that_reads_as_a_call",
		    [](Design& o, Design& n) {
		        // Set in both games so that their blocks stay alike. The expected line still says
		        // call 1 of 1, so the decoy's bytes must not be counted as a call.
		        o.sites[1].decoy = true;
		        n.sites[1].decoy = true;
		    },
		    no_change, 0, { "site 2  139670+812 -> 139670+826  (callee 900002, call 1 of 1)" }, kAllFound },
		{ "site_in_chained_cold_part",
		    [](Design& o, Design& n) {
		        // Assigning a whole site resets the members not named. The offset 9 counts from
		        // the start of the cold part that holds the call, not from the function's, so the
		        // expected offset is worked out from the built rvas.
		        n.sites[3] = { .offset = 9, .cold_parts = 2 };
		        // One earlier call in each game makes 2 calls on both sides, so site 6 has to be
		        // matched by order while its new call lies in a cold part.
		        o.sites[5].before = 1;
		        n.sites[5] = { .offset = 4, .before = 1, .cold_parts = 1 };
		    },
		    no_change, 0,
		    { "site 4  139722+35 -> 139722+{offset 4}  (callee 900004, call 1 of 1)",
		        "site 6  134326+331 -> 134326+{offset 6}  (callee 900006, by order, call 2 of 2)" },
		    kAllFound },
		{ "cold_part_before_the_function",
		    [](Design&, Design& n) {
		        // Puts the cold part at lower rvas than the function. The call is there and the
		        // message can name it, but its rva minus the function's start would be below zero,
		        // so the site is refused.
		        n.cold_first = true;
		        n.sites[0] = { .offset = 5, .cold_parts = 1 };
		    },
		    no_change, 1,
		    { "site 1  130787+130: no new offset: the new site (rva {site 1}) lies before the function's start" },
		    kOneMissing },
		{ "old_site_inside_an_instruction", [](Design& o, Design&) { o.sites[1].offset = 811; }, no_change, 1,
		    { "site 2  139670+812: no new offset: the old site is not on an instruction boundary" }, kOneMissing },
		{ "old_site_without_a_call", [](Design& o, Design&) { o.sites[6].call = false; }, no_change, 1,
		    { "site 7  211739+370: no new offset: the old site holds no relative call" }, kOneMissing },
		{ "instruction_that_does_not_decode", no_layout,
		    [](Games& g) {
		        // 06 is push es, which 64-bit code does not have.
		        g.new_game.game.image.sections[0].data[g.new_game.function_rva[4] - pe_writer::section_rva(0)] = '\x06';
		    },
		    1, { "site 5  134324+569: no new offset: in the new game, an instruction does not decode at rva {fn 5}" },
		    kOneMissing },
		{ "no_unwind_entry_at_the_function_start", no_layout,
		    [](Games& g) {
		        // Points id 139722 at the helper while its code stays where it was; the expected
		        // message says that no unwind entry begins at the helper's rva. The search result
		        // is dereferenced directly, so the id must be in the library.
		        std::ranges::find(g.new_game.game.entries, 139722, &addrlib_writer::Entry::id)->offset =
		            port_games::kHelperRva;
		    },
		    1,
		    { "site 4  139722+35: no new offset: in the new game, no unwind entry begins at the function's start (rva "
		      "0x00001E00)" },
		    kOneMissing },
		{ "unwind_info_unreadable", no_layout,
		    [](Games& g) { g.new_game.game.image.sections[port_games::kXdataSection].data[0] = '\x00'; }, 1,
		    { "site 1  130787+130: no new offset: in the new game, the unwind data cannot be read: the entry at rva "
		      "{fn 1} has unwind info of version 0",
		        "site 7  211739+370: no new offset: in the new game, the unwind data cannot be read: the entry at rva "
		        "{fn 1} has unwind info of version 0" },
		    "no row for 1.10.99.0 (Steam): 7 of the seven sites have no new offset" },
		{ "chained_part_with_one_unwind_code",
		    [](Design&, Design& n) { n.sites[3] = { .offset = 9, .cold_parts = 1, .unwind_codes = 1 }; }, no_change, 0,
		    { "site 4  139722+35 -> 139722+{offset 4}  (callee 900004, call 1 of 1)" }, kAllFound },
		{ "two_levels_of_chaining_with_three_unwind_codes",
		    [](Design&, Design& n) { n.sites[0] = { .offset = 6, .cold_parts = 2, .unwind_codes = 3 }; }, no_change, 0,
		    { "site 1  130787+130 -> 130787+{offset 1}  (callee 900001, call 1 of 1)" }, kAllFound },
		{ "jmp_and_jcc_to_the_callee", [](Design&, Design& n) { n.sites[4].tail_branches = true; }, no_change, 0,
		    { "site 5  134324+569 -> 134324+604  (callee 900005, call 1 of 1)" }, kAllFound },
		{ "call_inlined_away_and_another_call_left",
		    [](Design&, Design& n) {
		        // The number of calls stays 1 in both games, so a count alone would accept the
		        // wrong call. The block tells them apart: the call to the helper takes 5 bytes,
		        // the added call follows at {fn 1+5}, and the block up to it starts with a call
		        // where the old site's starts with a mov.
		        n.sites[0].call = false;
		        n.sites[0].before = 1;
		    },
		    no_change, 1,
		    { "site 1  130787+130: no new offset: the new call's block (rva {fn 1} to {fn 1+5}) differs from the old "
		      "site's (rva {old block 1} to {old site 1}): instruction 1 is `call imm` in the new game, `mov "
		      "reg64, reg64` in the old" },
		    kOneMissing },
		{ "same_count_but_the_other_call",
		    [](Design& o, Design& n) {
		        // Both games have 2 calls, but the site is the second in the old game and the
		        // first in the new. Going by order lands on the added call at {site 6+5}, right
		        // behind the site's 5-byte call, and its block of 3 instructions against 2 shows
		        // the mismatch.
		        o.sites[5].before = 1;
		        n.sites[5].after = 1;
		    },
		    no_change, 1,
		    { "site 6  134326+331: no new offset: the new call's block (rva {block 6} to {site 6+5}) differs from the "
		      "old site's (rva {old block 6} to {old site 6}): it has 3 instructions in the new game, 2 in the old" },
		    kOneMissing },
		{ "calls_in_like_blocks", [](Design& o, Design& n) { o.sites[2].like = n.sites[2].like = 1; }, no_change, 1,
		    { "site 3  139689+679: no new offset: in the old game, call 2 of 2 to callee 900003 has a block like that "
		      "of call 1 (rva {old fn 3+10}), so only their order tells them apart" },
		    kOneMissing },
		{ "new_call_in_a_block_like_another",
		    [](Design& o, Design& n) {
		        // The old game's two calls have unlike blocks and the new game's two have like
		        // ones, so the refusal names an rva of the new game. In calls_in_like_blocks both
		        // games have the likeness, and the old one is reported.
		        o.sites[2].before = 1;
		        n.sites[2].like = 1;
		    },
		    no_change, 1,
		    { "site 3  139689+679: no new offset: call 2 of 2 to callee 900003 has a block like that of call 1 (rva "
		      "{fn 3+10}), so only their order tells them apart" },
		    kOneMissing },
		{ "data_before_the_call", [](Design&, Design& n) { n.sites[1].data = Data::fake_call; }, no_change, 1,
		    { "site 2  139670+812: no new offset: a call to callee 900002 at rva {site 2-6} is reached only by a "
		      "straight sweep" },
		    kOneMissing },
		{ "data_that_swallows_the_call", [](Design&, Design& n) { n.sites[1].data = Data::swallow; }, no_change, 1,
		    { "site 2  139670+812: no new offset: a straight sweep does not see the call to callee 900002 at rva "
		      "{site 2} that the function's paths reach" },
		    kOneMissing },
		{ "jump_table_of_rvas",
		    [](Design& o, Design& n) { o.sites[2].way = n.sites[2].way = Way::image_relative_table; }, no_change, 0,
		    { "site 3  139689+679 -> 139689+700  (callee 900003, call 1 of 1)" }, kAllFound },
		{ "jump_table_of_offsets_from_the_table",
		    [](Design& o, Design& n) { o.sites[2].way = n.sites[2].way = Way::table_relative_table; }, no_change, 0,
		    { "site 3  139689+679 -> 139689+700  (callee 900003, call 1 of 1)" }, kAllFound },
		{ "jump_table_in_a_loop", [](Design& o, Design& n) { o.sites[2].way = n.sites[2].way = Way::looped_table; },
		    no_change, 0, { "site 3  139689+679 -> 139689+700  (callee 900003, call 1 of 1)" }, kAllFound },
		{ "jump_table_with_another_base_on_a_later_path",
		    [](Design& o, Design& n) { o.sites[2].way = n.sites[2].way = Way::table_with_another_base; }, no_change, 1,
		    { "site 3  139689+679: no new offset: in the old game, the jump table at rva {old table 3} that the jump "
		      "at rva {old table 3-2} reads is not the same on every path to it" },
		    kOneMissing },
		{ "call_only_a_straight_sweep_reaches", [](Design&, Design& n) { n.sites[6].unreached_call = true; }, no_change,
		    1,
		    { "site 7  211739+370: no new offset: a call to callee 900007 at rva {site 7+6} is reached only by a "
		      "straight sweep",
		        "    call at rva {site 7+6} to rva {callee 7} (id 900007), the callee, read only by a straight sweep" },
		    kOneMissing },
		{ "old_call_only_a_straight_sweep_reaches", [](Design& o, Design&) { o.sites[6].unreached_call = true; },
		    no_change, 1,
		    { "site 7  211739+370: no new offset: in the old game, a call to callee 900007 at rva {old site 7+6} is "
		      "reached only by a straight sweep" },
		    kOneMissing },
		{ "padding_in_the_block", [](Design&, Design& n) { n.sites[4].padding = 6; }, no_change, 0,
		    { "site 5  134324+569 -> 134324+604  (callee 900005, call 1 of 1)" }, kAllFound },
		{ "block_after_a_conditional_branch", [](Design&, Design& n) { n.sites[1].way = Way::branch; }, no_change, 0,
		    { "site 2  139670+812 -> 139670+826  (callee 900002, call 1 of 1)" }, kAllFound },
		{ "cold_part_that_no_jump_reaches",
		    [](Design&, Design& n) { n.sites[3] = { .offset = 9, .cold_parts = 1, .way = Way::none }; }, no_change, 0,
		    { "site 4  139722+35 -> 139722+{offset 4}  (callee 900004, call 1 of 1)" }, kAllFound },
		{ "old_site_only_a_straight_sweep_reaches", [](Design& o, Design&) { o.sites[6].way = Way::none; }, no_change,
		    1, { "site 7  211739+370: no new offset: the old site is reached only by a straight sweep" }, kOneMissing },
		{ "old_site_that_no_path_reaches",
		    [](Design& o, Design&) {
		        // With the call left in, as in the case before, the straight sweep still reads it
		        // and the reason says so. With the call taken out too, the reason must be the
		        // missing path and not the missing call that old_site_without_a_call reports.
		        o.sites[6].way = Way::none;
		        o.sites[6].call = false;
		    },
		    no_change, 1, { "site 7  211739+370: no new offset: no path in its function reaches the old site" },
		    kOneMissing },
		{ "references_named_alike_wherever_they_lie",
		    [](Design& o, Design& n) {
		        // Each of the four blocks refers to another kind of thing, the same in both games:
		        // two sorts of text, a function and an import. They must count as equal by what
		        // they name and not by rva. Function 5 is the one with id 900005, as
		        // reference_to_another_function shows.
		        for (auto* design : { &o, &n }) {
			        design->sites[0].reference = { Reference::Kind::text, "Data\\" };
			        design->sites[1].reference = { Reference::Kind::wide, "Textures\\" };
			        design->sites[2].reference = { Reference::Kind::function, "", 5 };
			        design->sites[3].reference = { Reference::Kind::import, "GetTickCount" };
		        }
		    },
		    no_change, 0,
		    { "site 1  130787+130 -> 130787+137  (callee 900001, call 1 of 1)",
		        "site 2  139670+812 -> 139670+826  (callee 900002, call 1 of 1)",
		        "site 3  139689+679 -> 139689+700  (callee 900003, call 1 of 1)",
		        "site 4  139722+35 -> 139722+63  (callee 900004, call 1 of 1)" },
		    kAllFound },
		{ "reference_to_another_text",
		    [](Design& o, Design& n) {
		        // One site has narrow text and the other wide, and the message shows both in the
		        // same form. Two failures also turn the verdict's wording to "sites have".
		        o.sites[0].reference = { Reference::Kind::text, "Data\\" };
		        n.sites[0].reference = { Reference::Kind::text, "Textures\\" };
		        o.sites[1].reference = { Reference::Kind::wide, "Data\\" };
		        n.sites[1].reference = { Reference::Kind::wide, "Textures\\" };
		    },
		    no_change, 1,
		    { "site 1  130787+130: no new offset: the new call's block (rva {block 1} to {site 1}) differs from the "
		      "old site's (rva {old block 1} to {old site 1}): it refers to text \"Textures\\\" in the new game, to "
		      "text \"Data\\\" in the old",
		        "site 2  139670+812: no new offset: the new call's block (rva {block 2} to {site 2}) differs from the "
		        "old site's (rva {old block 2} to {old site 2}): it refers to text \"Textures\\\" in the new game, "
		        "to text \"Data\\\" in the old" },
		    "no row for 1.10.99.0 (Steam): 2 of the seven sites have no new offset" },
		{ "one_letter_text_beside_another_text",
		    [](Design& o, Design& n) {
		        // Very short texts must still compare as equal, "s" as well as the wide "ab",
		        // while site 2 really differs. The expected lines name site 3 before site 2, which
		        // works because each is searched for from the top.
		        o.sites[0].reference = { Reference::Kind::text, "s" };
		        n.sites[0].reference = { Reference::Kind::text, "s" };
		        o.sites[1].reference = { Reference::Kind::text, "Data\\" };
		        n.sites[1].reference = { Reference::Kind::text, "Textures\\" };
		        for (auto* design : { &o, &n }) {
			        design->sites[2].reference = { Reference::Kind::wide, "ab" };
		        }
		    },
		    no_change, 1,
		    { "site 1  130787+130 -> 130787+137  (callee 900001, call 1 of 1)",
		        "site 3  139689+679 -> 139689+700  (callee 900003, call 1 of 1)",
		        "site 2  139670+812: no new offset: the new call's block (rva {block 2} to {site 2}) differs from the "
		        "old site's (rva {old block 2} to {old site 2}): it refers to text \"Textures\\\" in the new game, "
		        "to text \"Data\\\" in the old" },
		    kOneMissing },
		{ "texts_that_are_not_utf8_shown_escaped",
		    [](Design& o, Design& n) {
		        // Bytes that are not readable text must come out as \xHH: 0xE9 becomes \xE9 and
		        // the line feed \x0A. A raw line feed would split the site's line in two, and the
		        // search for whole lines would miss it.
		        o.sites[0].reference = { Reference::Kind::text, "Caf\xE9" };
		        n.sites[0].reference = { Reference::Kind::text, "Caf\xE8\n" };
		    },
		    no_change, 1,
		    { "site 1  130787+130: no new offset: the new call's block (rva {block 1} to {site 1}) differs from the "
		      "old site's (rva {old block 1} to {old site 1}): it refers to text \"Caf\\xE8\\x0A\" in the new game, "
		      "to text \"Caf\\xE9\" in the old" },
		    kOneMissing },
		{ "reference_to_another_function",
		    [](Design& o, Design& n) {
		        // The index picks the id, 5 for 900005 and 6 for 900006, so the blocks differ in
		        // nothing but the id they refer to.
		        o.sites[2].reference = { Reference::Kind::function, "", 5 };
		        n.sites[2].reference = { Reference::Kind::function, "", 6 };
		    },
		    no_change, 1,
		    { "site 3  139689+679: no new offset: the new call's block (rva {block 3} to {site 3}) differs from the "
		      "old site's (rva {old block 3} to {old site 3}): it refers to id 900006 in the new game, to id 900005 "
		      "in the old" },
		    kOneMissing },
		{ "reference_to_another_import",
		    [](Design& o, Design& n) {
		        // One name is the beginning of the other, so a comparison that stopped at the
		        // shorter one's length would take them as equal.
		        o.sites[3].reference = { Reference::Kind::import, "GetTickCount" };
		        n.sites[3].reference = { Reference::Kind::import, "GetTickCount64" };
		    },
		    no_change, 1,
		    { "site 4  139722+35: no new offset: the new call's block (rva {block 4} to {site 4}) differs from the "
		      "old site's (rva {old block 4} to {old site 4}): it refers to import KERNEL32.dll!GetTickCount64 in "
		      "the new game, to import KERNEL32.dll!GetTickCount in the old" },
		    kOneMissing },
		{ "no_row_for_the_old_game",
		    [](Design& o, Design&) {
		        // The old image and its library both get this version, so they agree and the run
		        // gets as far as looking for a row. The case needs kCallSites to have no row for
		        // 1.10.32.0.
		        o.version = { 1, 10, 32, 0 };
		    },
		    no_change, 1, {}, "no row for 1.10.32.0 (Steam) in kCallSites; its rows: " + shipped_rows() },
	};

	class PortCases : public testing::TestWithParam<Case>
	{
	};

	// Takes one Case through the whole run. Besides the case's own lines it counts the kinds of
	// line in the output, so an extra or lost line fails even where the case does not mention it.
	TEST_P(PortCases, SiteLinesRowAndVerdict)
	{
		const auto& c = GetParam();
		auto old_design = port_games::made_for();
		auto new_design = port_games::moved();
		// The order is fixed: layout comes before build(), which turns the designs into bytes and
		// rvas, and change comes after it, as it edits those. The libraries are made last, from
		// entries that change may have altered.
		c.layout(old_design, new_design);
		Games games { port_games::build(old_design), port_games::build(new_design) };
		c.change(games);
		const auto folder = test_files::folder(VANTREL_SCRATCH_DIR);
		const auto run = run_tool(
		    folder, place(folder, games, library(games.old_game, old_design), library(games.new_game, new_design)));
		EXPECT_EQ(run.exit_code, c.exit_code);
		EXPECT_EQ(run.err, "");
		const auto lines = lines_of(run.out);
		// Whole lines are compared, so a site line with something extra at its end is no match.
		for (const auto& wanted : c.lines) {
			const auto line = expand(wanted, games);
			EXPECT_NE(std::ranges::find(lines, line), lines.end()) << "no line: " << line << "\n" << run.out;
		}
		// back() needs at least one line; with no output an empty string is compared instead, and
		// the test fails rather than reading past the vector.
		EXPECT_EQ(lines.empty() ? "" : lines.back(), c.last) << run.out;
		// A line per game and per site, below a site with no offset or one by order the lines of its
		// new function, the row only when all are found, and the verdict.
		std::size_t site_lines = 0;
		std::size_t listed = 0;
		// Whether the latest site line may have detail lines beneath it. Each site line sets it
		// anew, so detail below a plainly found site fails, and so does an indented line before
		// the first site.
		bool by_hand = false;
		for (const auto& line : lines) {
			if (line.starts_with("site ")) {
				++site_lines;
				by_hand = line.find(": no new offset: ") != std::string::npos ||
				          line.find(", by order, ") != std::string::npos;
			} else if (line.starts_with("  ")) {
				EXPECT_TRUE(by_hand) << line << "\n" << run.out;
				++listed;
			}
		}
		// The case whose old game has no row stops before the sites and is told apart by its
		// verdict. The others print seven site lines, found or not.
		EXPECT_EQ(site_lines, c.last.starts_with("no row for 1.10.32.0") ? 0u : 7u) << run.out;
		// What is left must be 2 game lines, the row on success, and the verdict. With every site
		// found plainly the output has 11 lines, 7 of them sites, which leaves 4 = 2 + 1 + 1; with
		// a site missing it is 3.
		EXPECT_EQ(lines.size() - site_lines - listed, 2u + (c.exit_code == 0 ? 1u : 0u) + 1u) << run.out;
	}

	// Names each instance by its case, so a failure reads
	// Layouts/PortCases.SiteLinesRowAndVerdict/id_gone instead of ending in a number.
	INSTANTIATE_TEST_SUITE_P(Layouts, PortCases, testing::ValuesIn(kCases),
	    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

	// The plain pair, in which the seven sites can be found and the new game is on Steam. It is
	// built anew at each call, so a test may change its copy.
	Games default_games()
	{
		return { port_games::build(port_games::made_for()), port_games::build(port_games::moved()) };
	}

	// Fits games that kept the versions of made_for() and moved(), since the library headers take
	// theirs from those two.
	std::vector<std::string> place_defaults(const fs::path& folder, const Games& games)
	{
		return place(folder, games, library(games.old_game, port_games::made_for()),
		    library(games.new_game, port_games::moved()));
	}

	// The arguments for --port with the list of sites written beside the games.
	std::vector<std::string> with_sites(
	    std::vector<std::string> arguments, const fs::path& folder, const std::string& list)
	{
		// Writes over the list of an earlier call with the same folder, so a run that needs the
		// earlier list must come first.
		test_files::write_file(folder / "sites.txt", list);
		arguments.insert(arguments.begin() + 1, { "--sites", (folder / "sites.txt").string() });
		return arguments;
	}

	// A case whose input cannot be used. files writes the folder's contents, spoils one of them
	// and returns the arguments; it is a function because the folder is not known until the test
	// loop gets to the case.
	struct Unreadable
	{
		std::string name;
		std::function<std::vector<std::string>(const fs::path&)> files;
		std::string line;  // {dir} is the test's folder
	};

	// Runs each case twice, as text and with --json. Both times the exit code is 2 and the same
	// single line goes to the error stream; the plain output stays empty, while the JSON output
	// still carries a verdict.
	TEST(PortUnreadable, OneLineOnTheErrorStreamAndTheVerdictInJson)
	{
		// A vector and not an array, because the malformed site lines are added to it below.
		std::vector<Unreadable> cases = {
			{ "old_game_missing",
			    [](const fs::path& d) {
			        auto arguments = place_defaults(d, default_games());
			        fs::remove(d / "old/Starfield.exe");
			        return arguments;
			    },
			    "vantrel-inspect: {dir}/old/Starfield.exe: cannot be read" },
			{ "new_game_truncated",
			    [](const fs::path& d) {
			        auto arguments = place_defaults(d, default_games());
			        const auto game = pe_writer::file_bytes(default_games().new_game.game.image);
			        // Replaces the complete file written just before with its first 0x500 bytes,
			        // which end inside a section's data.
			        test_files::write_file(d / "new/Starfield.exe", game.substr(0, 0x500));
			        return arguments;
			    },
			    "vantrel-inspect: {dir}/new/Starfield.exe: the PE file ends inside the data of its sections" },
			{ "new_library_truncated",
			    [](const fs::path& d) {
			        const auto games = default_games();
			        // The call below cuts off the last 3 bytes, so the final record is incomplete.
			        const auto bytes = library(games.new_game, port_games::moved());
			        return place(
			            d, games, library(games.old_game, port_games::made_for()), bytes.substr(0, bytes.size() - 3));
			    },
			    "vantrel-inspect: {dir}/new/new.bin: does not read: the file is too short: it ends inside its "
			    "records" },
			{ "old_library_of_another_version",
			    [](const fs::path& d) {
			        const auto games = default_games();
			        return place(d, games, library(games.old_game, port_games::moved()),
			            library(games.new_game, port_games::moved()));
			    },
			    "vantrel-inspect: {dir}/old/old.bin: is the address library of 1.10.99.0, not of "
			    "{dir}/old/Starfield.exe's " VANTREL_GAME_VERSION_TEXT },
			{ "sites_missing",
			    [](const fs::path& d) {
			        // The path is in the arguments already when the file is removed, so the tool
			        // is told of a list that is gone.
			        auto arguments = with_sites(place_defaults(d, default_games()), d, "130787+130\n");
			        fs::remove(d / "sites.txt");
			        return arguments;
			    },
			    "vantrel-inspect: {dir}/sites.txt: cannot be read" },
			{ "sites_empty",
			    [](const fs::path& d) {
			        // Comments and blank lines are allowed in a list, so this one is refused for
			        // holding no site and not for a bad line.
			        return with_sites(place_defaults(d, default_games()), d, "# nothing yet\n\n");
			    },
			    "vantrel-inspect: {dir}/sites.txt: lists no call site" },
		};
		// Each line that is no site makes the whole list unreadable, named by its number.
		for (const auto* const line : { "130787 130", "130787+", "+130", "-1+130", "130787+-5", "130787+0x10", "1+2+3",
		         "18446744073709551616+0", "site 130787+130" }) {
			// The bad line is number 4 because the comment, the good site and the blank line
			// before it count too, and the error quotes it without the blanks around it.
			// 18446744073709551616 is 2^64, one more than 64 bits hold. The lambda copies the
			// pointer, which outlives the loop since it points to a string literal.
			cases.push_back({ std::string { "sites_line_" } + line,
			    [line](const fs::path& d) {
				    return with_sites(
				        place_defaults(d, default_games()), d, fmt::format("# sites\r\n130787+130\r\n\n {} \n", line));
			    },
			    fmt::format("vantrel-inspect: {{dir}}/sites.txt: line 4 is not ID+OFFSET in decimal: {}", line) });
		}
		for (const auto& c : cases) {
			SCOPED_TRACE(c.name);
			// The case's index gives it a folder of its own, so files of one case cannot feed the
			// next. The pointer difference is valid because the vector no longer grows at this
			// point.
			const auto folder = test_files::folder(VANTREL_SCRATCH_DIR) / std::to_string(&c - cases.data());
			const auto arguments = c.files(folder);
			auto line = c.line;
			// Runs until no {dir} is left, as one line names the folder twice. Each search starts
			// at the front again, so the folder's own path must not hold {dir}.
			for (auto at = line.find("{dir}"); at != std::string::npos; at = line.find("{dir}")) {
				line.replace(at, 5, folder.string());
			}
			const auto text = run_tool(folder, arguments);
			EXPECT_EQ(text.exit_code, 2);
			EXPECT_EQ(text.out, "");
			EXPECT_EQ(text.err, line + '\n');

			auto with_json = arguments;
			with_json.insert(with_json.begin() + 1, "--json");
			const auto json = run_tool(folder, with_json);
			EXPECT_EQ(json.exit_code, 2);
			// The line goes into the expected JSON unescaped, which works as long as neither it
			// nor the scratch path has a quote, a backslash or a control character.
			EXPECT_EQ(json.out, "{\"verdict\":{\"exit_code\":2,\"text\":\"" + line + "\"}}\n");
			EXPECT_EQ(json.err, line + '\n');
		}
	}

	// One call of a new function, in the form new_function_json writes it out.
	struct Listed
	{
		std::uint32_t rva;
		std::uint32_t target;
		std::uint64_t id;
		// False for the helper, and also for a call of a site that was refused before its callee
		// was known.
		bool to_callee;
	};

	constexpr auto kHelperRva = port_games::kHelperRva;
	// Index 0 is the helper, whose id is 900000 in the expected lines.
	const auto kHelperId = port_games::callee_id(0);

	// The new function of site I (from 0) in one part, with these calls that its paths reach.
	std::string new_function_json(const Built& game, std::size_t i, const std::vector<Listed>& calls)
	{
		std::vector<std::string> each;
		for (const auto& call : calls) {
			// Doubled braces are fmt's way of writing one. Each call gets a single id and
			// "reached":true, so a target with two ids or a call seen by the sweep alone cannot be
			// described here.
			each.push_back(fmt::format(R"({{"rva":{},"target":{},"ids":[{}],"to_callee":{},"reached":true}})", call.rva,
			    call.target, call.id, call.to_callee));
		}
		// The single part begins at the function's start, hence the same rva twice. The result has
		// no outer braces: it is one member, to be put inside a site's object.
		return fmt::format(R"("new_function":{{"start":{},"parts":[{{"begin":{},"end":{}}}],"calls":[{}]}})",
		    game.function_rva[i], game.function_rva[i], game.function_end[i], fmt::join(each, ","));
	}

	// Compares the complete JSON output, so the order of members counts as well. One run shows
	// three outcomes: sites found plainly, site 3 found by order and site 6 not found.
	TEST(PortJson, SitesFoundByOrderAndWithAReason)
	{
		auto old_design = port_games::made_for();
		auto new_design = port_games::moved();
		// Two earlier calls in both games make site 3 call 3 of 3. Its offset stays 700, so they
		// take up room in front of the site without moving it.
		for (auto* design : { &old_design, &new_design }) {
			design->sites[2].before = 2;
		}
		Games games { port_games::build(old_design), port_games::build(new_design) };
		// Site 6 then gets a reason but no new_function, as the id that leads to the function is
		// gone.
		erase_id(games.new_game, 134326);
		const auto folder = test_files::folder(VANTREL_SCRATCH_DIR);
		auto arguments = place(folder, games, library(games.old_game, old_design), library(games.new_game, new_design));
		arguments.insert(arguments.begin() + 1, "--json");
		// The calls lie end to end from here, 5 bytes each: the helper at fn, the added ones at fn
		// + 5 and fn + 10. The site's own call lies further on and is read from the built game.
		const auto fn = games.new_game.function_rva[2];
		const auto callee = games.new_game.callee_rva[2];
		const auto run = run_tool(folder, arguments);
		EXPECT_EQ(run.exit_code, 1);
		EXPECT_EQ(run.err, "");
		EXPECT_EQ(run.out,
		    R"({"port":{"from":")" VANTREL_GAME_VERSION_TEXT R"(","to":"1.10.99.0","platform":"Steam",)"
		    R"("from_platform":"Steam","from_platform_rule":"steam_api64.dll next to the game",)"
		    R"("platform_rule":"steam_api64.dll next to the game","sites":[)"
		    R"({"site":1,"id":130787,"old_offset":130,"offset":137,"callee":900001,"call":[1,1],"by_order":false},)"
		    R"({"site":2,"id":139670,"old_offset":812,"offset":826,"callee":900002,"call":[1,1],"by_order":false},)"
		    R"({"site":3,"id":139689,"old_offset":679,"offset":700,"callee":900003,"call":[3,3],"by_order":true,)" +
		        new_function_json(games.new_game, 2,
		            { { fn, kHelperRva, kHelperId, false }, { fn + 5, callee, 900003, true },
		                { fn + 10, callee, 900003, true }, { games.new_game.site_rva[2], callee, 900003, true } }) +
		        R"(},)"
		        R"({"site":4,"id":139722,"old_offset":35,"offset":63,"callee":900004,"call":[1,1],"by_order":false},)"
		        R"({"site":5,"id":134324,"old_offset":569,"offset":604,"callee":900005,"call":[1,1],"by_order":false},)"
		        R"({"site":6,"id":134326,"old_offset":331,"callee":900006,"reason":"id 134326 is gone from the new library"},)"
		        R"({"site":7,"id":211739,"old_offset":370,"offset":419,"callee":900007,"call":[1,1],"by_order":false}]},)"
		        R"("verdict":{"exit_code":1,"text":"no row for 1.10.99.0 (Steam): 1 of the seven sites has no new offset"}})"
		        "\n");
	}

	// Runs the same arguments as text and as JSON and looks for the text's row and verdict inside
	// the JSON, which holds the two forms together without spelling out the row again.
	TEST(PortJson, TheRowOnlyWhenEverySiteIsFound)
	{
		const auto folder = test_files::folder(VANTREL_SCRATCH_DIR);
		auto arguments = place_defaults(folder, default_games());
		const auto text = run_tool(folder, arguments);
		arguments.insert(arguments.begin() + 1, "--json");
		const auto json = run_tool(folder, arguments);
		EXPECT_EQ(json.exit_code, 0);
		const auto lines = lines_of(text.out);
		// 2 game lines, 7 sites, the row and the verdict make 11, so the row is at index 9 and the
		// verdict at 10. ASSERT ends the test on another count, before those indexes are read.
		ASSERT_EQ(lines.size(), 11u) << text.out;
		EXPECT_NE(
		    json.out.find(R"(],"row":")" + lines[9] + R"("},"verdict":{"exit_code":0,"text":")" + lines[10] + "\"}}\n"),
		    std::string::npos)
		    << json.out;
	}

	TEST(PortListed, SitesInTheirOrderWithNoRowForEitherGame)
	{
		auto old_design = port_games::made_for();
		old_design.version = { 1, 10, 32, 0 };
		const auto new_design = port_games::moved();
		const Games games { port_games::build(old_design), port_games::build(new_design) };
		const auto folder = test_files::folder(VANTREL_SCRATCH_DIR);
		const auto arguments =
		    place(folder, games, library(games.old_game, old_design), library(games.new_game, new_design));
		// Shows what a list may hold: comments on a line of their own and behind a site, CRLF and
		// LF endings, a blank line, leading spaces, a trailing tab and a last line with no ending.
		// The third site, 131, is one byte into the call at 130, so it fails on the instruction
		// boundary.
		const auto listed = with_sites(arguments, folder,
		    "# from the row, out of its order\r\n139670+812  # site 2\r\n\r\n  130787+130\t\n130787+131");
		const auto text = run_tool(folder, listed);
		EXPECT_EQ(text.exit_code, 1);
		EXPECT_EQ(text.err, "");
		// The tokens count by the design's sites and not by the list: {site 1} is the call in
		// function 130787, which the list has second. The call to 900001 lacks the words "the
		// callee", since no callee was worked out for the refused site.
		EXPECT_EQ(
		    text.out, "old game: 1.10.32.0, platform: Steam (steam_api64.dll next to the game)\n"
		              "new game: 1.10.99.0, platform: Steam (steam_api64.dll next to the game)\n"
		              "site 1  139670+812 -> 139670+826  (callee 900002, call 1 of 1)\n"
		              "site 2  130787+130 -> 130787+137  (callee 900001, call 1 of 1)\n"
		              "site 3  130787+131: no new offset: the old site is not on an instruction boundary\n" +
		                  expand("  in the new game, function 130787 at rva {fn 1}, parts rva {fn 1} to {end 1}\n"
		                         "    call at rva {fn 1} to rva {helper} (id 900000)\n"
		                         "    call at rva {site 1} to rva {callee 1} (id 900001)\n",
		                      games) +
		                  "1 of the 3 listed sites of 1.10.32.0 (Steam) has no new offset in 1.10.99.0 (Steam)\n");

		// Reads the same sites.txt as the text run, so it has to come before the list is rewritten
		// below.
		auto with_json = listed;
		with_json.insert(with_json.begin() + 1, "--json");
		const auto json = run_tool(folder, with_json);
		EXPECT_EQ(json.exit_code, 1);
		// Site 3 has no callee member, and its call to 900001 has to_callee false, as there is no
		// callee to compare it with.
		EXPECT_EQ(json.out,
		    R"({"port":{"from":"1.10.32.0","to":"1.10.99.0","platform":"Steam","from_platform":"Steam",)"
		    R"("from_platform_rule":"steam_api64.dll next to the game",)"
		    R"("platform_rule":"steam_api64.dll next to the game","sites":[)"
		    R"({"site":1,"id":139670,"old_offset":812,"offset":826,"callee":900002,"call":[1,1],"by_order":false},)"
		    R"({"site":2,"id":130787,"old_offset":130,"offset":137,"callee":900001,"call":[1,1],"by_order":false},)"
		    R"({"site":3,"id":130787,"old_offset":131,"reason":"the old site is not on an instruction boundary",)" +
		        new_function_json(games.new_game, 0,
		            { { games.new_game.function_rva[0], kHelperRva, kHelperId, false },
		                { games.new_game.site_rva[0], games.new_game.callee_rva[0], 900001, false } }) +
		        R"(}]},)"
		        R"("verdict":{"exit_code":1,"text":"1 of the 3 listed sites of 1.10.32.0 (Steam) has no new offset in )"
		        R"j(1.10.99.0 (Steam)"}})j"
		        "\n");

		// Starts from arguments and not from listed, which has a --sites pair already. The exit
		// code is 0 as the one listed site is found, yet no row is printed, since a row holds
		// seven sites.
		const auto found = run_tool(folder, with_sites(arguments, folder, "211739+370\n"));
		EXPECT_EQ(found.exit_code, 0);
		EXPECT_EQ(found.out, "old game: 1.10.32.0, platform: Steam (steam_api64.dll next to the game)\n"
		                     "new game: 1.10.99.0, platform: Steam (steam_api64.dll next to the game)\n"
		                     "site 1  211739+370 -> 211739+419  (callee 900007, call 1 of 1)\n"
		                     "found all 1 listed sites of 1.10.32.0 (Steam) in 1.10.99.0 (Steam)\n");
	}

	// The new game's row as the table lays it out, for a platform's code and its sites' lines.
	std::string table_row(const std::string& platform, const std::string& sites)
	{
		// Gives a row's first line; sites brings the rest with the closing braces. The spacing
		// matters, because the written table is compared with this text byte by byte.
		return "\t{ { 1, 10, 99, 0 }, " + platform + ",\n" + sites;
	}

	const std::string kSteam = "REL::database::Platform::steam";
	const std::string kStore = "REL::database::Platform::microsoft_store";
	// A row with no platform holds for both, so it can take the place of two rows with the same
	// sites.
	const std::string kBoth = "std::nullopt";
	// The sites the porter finds in the new game, and others.
	const std::string kFound =
	    "\t    { { { 130787, 137, 900001 }, { 139670, 826, 900002 }, { 139689, 700, 900003 }, "
	    "{ 139722, 63, 900004 },\n"
	    "\t        { 134324, 604, 900005 }, { 134326, 373, 900006 }, { 211739, 419, 900007 } } } },\n";
	// Has the ids of kFound with other offsets, so the two rows never count as equal. Some offsets
	// are large, such as 18446744073709551615, the greatest unsigned 64-bit value, and 4294967296,
	// one more than 32 bits hold; a row left in the table must keep them digit for digit.
	const std::string kOther =
	    "\t    { { { 130787, 18446744073709551615, 900001 }, { 139670, 2, 900002 }, { 139689, 4294967296, 900003 },\n"
	    "\t        { 139722, 4, 900004 }, { 134324, 5, 900005 }, { 134326, 68719476736, 900006 }, { 211739, 7, 900007 "
	    "} "
	    "} } },\n";

	// Vantrel's own table, whatever rows it ships, with more rows at its end.
	std::string shipped_with(const std::string& rows)
	{
		// Reads the header in the source tree at run time. The end is searched for from the
		// table's first line on, so that a "};" further up is passed over, and the 1 steps past
		// the line feed: the rows go in front of the "};" line, behind the shipped ones. Both
		// searches need the header's exact spelling.
		auto text = test_files::read_file(VANTREL_SOURCE_DIR "/Plugin/shared/call_sites.h");
		const auto table = text.find("inline constexpr CallSiteRow kCallSites[] = {\n");
		text.insert(text.find("\n};\n", table) + 1, rows);
		return text;
	}

	std::size_t shipped_end(const std::string& text)
	{
		// The offset of the "};" line itself, the point where shipped_with inserts. Cutting the
		// text here keeps the rows and drops the table's end.
		return text.find("\n};\n", text.find("kCallSites[] = {")) + 1;
	}

	// The number of the line at the offset, from 1.
	int line_at(const std::string& text, std::size_t at)
	{
		// Counts the line feeds in front of the offset, so an offset on the first line gives 1.
		return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
	}

	// Where the shipped table begins, and the line that ends it, where rows added begin.
	const std::string kShipped = shipped_with("");
	// Worked out from the shipped header, so the expected messages follow when it grows.
	const int kTableLine = line_at(kShipped, kShipped.find("inline constexpr CallSiteRow kCallSites[]"));
	// Serves for added rows too: rows put in front of "};" push that line down, and the first of
	// them takes over its number.
	const int kEndLine = line_at(kShipped, shipped_end(kShipped));

	// A table before the run, and what must become of it and be said about it. new_version comes
	// last and has a default, so just the case that ports to the made-for version has to give one.
	struct RowsCase
	{
		std::string name;
		std::string before;
		bool new_on_steam;
		int exit_code;
		std::string after;  // empty: as before
		std::string line;   // the verdict, or the error line; {file} is the table's path
		std::array<std::int32_t, 4> new_version = port_games::moved().version;
	};

	// Ends in a space, as each case goes on with the platform in brackets.
	const std::string kFromMadeFor =
	    "found all seven sites from " VANTREL_GAME_VERSION_TEXT " (Steam and Microsoft Store) in 1.10.99.0 ";
	const std::string kNotTheTable = "vantrel-inspect: {file}: does not hold kCallSites as the porter writes it: ";

	// Checks --write-rows on a file of its own: its text afterwards, the verdict, the files left
	// in its folder, its formatting, and that a second run changes nothing. Input that is not the
	// expected table gives exit code 2 and must leave the file as it was.
	TEST(PortWriteRows, TheNewRowPutInTheTableSoThatNoRowIsShadowed)
	{
		// For one version the Steam row goes ahead of the Microsoft Store row, whichever was there
		// first. Two rows with the same sites become one std::nullopt row. A std::nullopt row with
		// other sites is split, and its old sites stay with the platform not ported to; left whole
		// beside the new row, it would cover that platform a second time with different sites.
		const RowsCase cases[] = {
			{ "new_row", shipped_with(""), true, 0, shipped_with(table_row(kSteam, kFound)),
			    kFromMadeFor + "(Steam): added its row to kCallSites in {file}" },
			{ "row_replaced", shipped_with(table_row(kSteam, kOther)), true, 0, shipped_with(table_row(kSteam, kFound)),
			    kFromMadeFor + "(Steam): replaced its row for 1.10.99.0 (Steam) in kCallSites in {file}" },
			{ "other_platform_unlike", shipped_with(table_row(kStore, kOther)), true, 0,
			    shipped_with(table_row(kSteam, kFound) + table_row(kStore, kOther)),
			    kFromMadeFor + "(Steam): added its row to kCallSites in {file}, beside the row for 1.10.99.0 "
			                   "(Microsoft Store)" },
			{ "store_row_after_steam", shipped_with(table_row(kSteam, kOther)), false, 0,
			    shipped_with(table_row(kSteam, kOther) + table_row(kStore, kFound)),
			    kFromMadeFor + "(Microsoft Store): added its row to kCallSites in {file}, beside the row for "
			                   "1.10.99.0 (Steam)" },
			{ "other_platform_equal", shipped_with(table_row(kStore, kFound)), true, 0,
			    shipped_with(table_row(kBoth, kFound)),
			    kFromMadeFor + "(Steam): its row equals the row for 1.10.99.0 (Microsoft Store) in kCallSites in "
			                   "{file}, so the two are one row for 1.10.99.0 (Steam and Microsoft Store) now" },
			{ "replaced_to_equal_the_other", shipped_with(table_row(kStore, kFound) + table_row(kSteam, kOther)), true,
			    0, shipped_with(table_row(kBoth, kFound)),
			    kFromMadeFor + "(Steam): its row equals the row for 1.10.99.0 (Microsoft Store) in kCallSites in "
			                   "{file}, so the two are one row for 1.10.99.0 (Steam and Microsoft Store) now" },
			{ "both_platforms_row_split", shipped_with(table_row(kBoth, kOther)), true, 0,
			    shipped_with(table_row(kSteam, kFound) + table_row(kStore, kOther)),
			    kFromMadeFor +
			        "(Steam): kCallSites in {file} had one row for 1.10.99.0 (Steam and Microsoft Store): it is now "
			        "its row for 1.10.99.0 (Microsoft Store), as it was, and this row for 1.10.99.0 "
			        "(Steam)" },
			{ "row_there_already", shipped_with(table_row(kBoth, kFound)), true, 0, "",
			    kFromMadeFor + "(Steam): kCallSites in {file} has it already, in its row for 1.10.99.0 (Steam and "
			                   "Microsoft Store); nothing changed" },
			{ "not_the_table", "int rows[] = {\n};\n", true, 2, "",
			    kNotTheTable + "no line \"inline constexpr CallSiteRow kCallSites[] = {\"" },
			{ "table_without_its_end", kShipped.substr(0, shipped_end(kShipped)), true, 2, "",
			    kNotTheTable + "no line \"};\" after line " + std::to_string(kTableLine) + ", where the table begins" },
			{ "made_for_row_not_first",
			    "inline constexpr CallSiteRow kCallSites[] = {\n" + table_row(kBoth, kFound) + "};\n", true, 2, "",
			    kNotTheTable + "its first row is not the made-for row, { { VANTREL_GAME_VERSION_PARTS }, "
			                   "std::nullopt, ... }" },
			{ "comment_among_the_rows", shipped_with("\t// by hand\n" + table_row(kStore, kOther)), true, 2, "",
			    kNotTheTable + "line " + std::to_string(kEndLine) + " holds '/', which no row holds" },
			{ "six_sites",
			    shipped_with("\t{ { 1, 10, 99, 0 }, std::nullopt,\n\t    { { { 1, 1, 1 }, { 2, 2, 2 }, { 3, 3, 3 }, "
			                 "{ 4, 4, 4 }, { 5, 5, 5 }, { 6, 6, 6 } } } },\n"),
			    true, 2, "",
			    kNotTheTable + "the row from line " + std::to_string(kEndLine) +
			        " is not { { VERSION }, PLATFORM, { { seven { ID, OFFSET, CALLEE } } } }," },
			{ "made_for_version", kShipped, true, 2, "",
			    "vantrel-inspect: {file}: " VANTREL_GAME_VERSION_TEXT
			    " is the made-for game version, whose row stays as it is: change it by hand",
			    { VANTREL_GAME_VERSION_PARTS } },
		};
		for (const auto& c : cases) {
			SCOPED_TRACE(c.name);
			// The name doubles as a folder name, so it has to be unique and fit for a path.
			const auto folder = test_files::folder(VANTREL_SCRATCH_DIR) / c.name;
			const auto file = folder / "rows" / "call_sites.h";
			test_files::write_file(file, c.before);
			fs::copy_file(VANTREL_SOURCE_DIR "/.clang-format", folder / "rows" / ".clang-format");
			auto new_design = port_games::moved();
			// Set before the build and passed to library() as well, so the image and its library
			// agree on the version.
			new_design.version = c.new_version;
			Games games { port_games::build(port_games::made_for()), port_games::build(new_design), c.new_on_steam,
				{ "--write-rows", file.string() } };
			const auto arguments = place(
			    folder, games, library(games.old_game, port_games::made_for()), library(games.new_game, new_design));
			const auto run = run_tool(folder, arguments);
			auto line = c.line;
			// Each expected line holds {file} once. Without it find would return npos and replace
			// would throw.
			line.replace(line.find("{file}"), 6, file.string());
			EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
			const auto lines = lines_of(run.out);
			// Bad input gives an empty output and one line on the error stream; success gives an
			// empty error stream and the verdict as the last line.
			if (c.exit_code == 2) {
				EXPECT_EQ(run.out, "");
				EXPECT_EQ(run.err, line + '\n');
			} else {
				EXPECT_EQ(run.err, "");
				EXPECT_EQ(lines.empty() ? "" : lines.back(), line) << run.out;
			}
			// Compared byte by byte. Where after is empty the file must equal what was there
			// before, which covers both the refusals and the row that was there already.
			EXPECT_EQ(test_files::read_file(file), c.after.empty() ? c.before : c.after);
			// Nothing is left beside the table: it is written whole, through a file renamed over it.
			EXPECT_EQ(std::distance(fs::directory_iterator { folder / "rows" }, fs::directory_iterator {}), 2);
			if (c.exit_code == 0) {
				const auto format = "clang-format --dry-run --Werror '" + file.string() + "' 2>'" +
				                    (folder / "format.txt").string() + "'";
				EXPECT_EQ(std::system(format.c_str()), 0) << test_files::read_file(folder / "format.txt");
				// Once written, the row is there.
				auto again = arguments;
				// The same arguments once more: the row just written must be read back and found
				// equal, so the table's writing and reading are tested against each other.
				again.insert(again.begin() + 1, "--json");
				const auto json = run_tool(folder, again);
				EXPECT_EQ(json.exit_code, 0);
				EXPECT_NE(json.out.find(R"("rows_change":"unchanged")"), std::string::npos) << json.out;
			}
		}
	}

	// Site 2's function with a jump table in its first part, and its call in a chained part after
	// data that no path reaches.
	Games disasm_games()
	{
		// Starts from moved(), so the version and the other sites stay as they were. The offset
		// counts from the start of the cold part that holds the call, which is why the listing has
		// that part begin at {site 2-24}.
		auto design = port_games::moved();
		design.sites[1] = { .offset = 24,
			.cold_parts = 1,
			.way = port_games::Way::table_relative_table,
			.data = port_games::Data::fake_call };
		return { port_games::build(port_games::made_for()), port_games::build(design) };
	}

	// moved() serves for the new library although the design was changed: library() takes just the
	// version from it, and the shifted rvas come from the built entries.
	std::vector<std::string> place_disasm(const fs::path& folder, const Games& games)
	{
		return place(folder, games, library(games.old_game, port_games::made_for()),
		    library(games.new_game, port_games::moved()));
	}

	// Asks for one function by id and by rva, with and without a library, and expects the same
	// listing but for the ids. The jump takes 2 bytes and its table 3 entries of 4, so the first
	// target is {table 2+12}. In the data, E8 A9 04 00 00 at {site 2-6} ends at {site 2-1} and
	// adds 0x4A9; the real call, E8 A3 04 00 00, ends at {site 2+5} and adds 0x4A3. Both therefore
	// lead to {site 2} + 0x4A8.
	TEST(PortDisasm, TheFunctionsPartsAsThePorterReadsThem)
	{
		const auto games = disasm_games();
		const auto folder = test_files::folder(VANTREL_SCRATCH_DIR);
		const auto ported = place_disasm(folder, games);
		// Element 3 is the new game and element 4 its library, as place() orders them when there
		// are no options.
		const auto game = ported[3];
		const auto given = ported[4];
		// Where the tool looks when no library is given. Nothing is there until the second case
		// copies one in.
		const auto plugin_library = folder / "new/Data/SFSE/Plugins/versionlib-1-10-99-0.bin";
		// The instructions, the table and the data, as the porter's paths lay them out.
		const std::vector<std::string> listing = {
			"part rva {fn 2} to {end 2}, where the function starts",
			"  {fn 2}  E8 6B 0D 00 00                call {helper}{note 900000}",
			"  {table 2-2}  FF E0                         jmp rax  ; reads the jump table at rva {table 2}",
			"  {table 2}  jump table, read by the jump at rva {table 2-2}: 3 entries to {table 2+12}, {table 2+13}, "
			"{block 2}",
			"part rva {site 2-24} to {site 2+6}, chained to it",
			"  {site 2-24}  90                            nop",
			"              and 10 more nops, to rva {block 2}",
			"  {site 2-8}  data, 8 bytes that no path reaches: 00 00 E8 A9 04 00 00 B8",
			"              a straight sweep reads a call to rva {callee 2} at rva {site 2-6}",
			"  {site 2}  E8 A3 04 00 00                call {callee 2}{note 900002}",
			"  {site 2+5}  C3                            ret",
		};
		const auto expected = [&](bool ids) {
			std::vector<std::string> lines;
			for (const auto& line : listing) {
				auto text = line;
				// Done before expand(), whose pattern does not know this token. "{note " is 6
				// characters long, so the id is what stands between there and the brace: {note
				// 900002} becomes "  ; id 900002", or nothing when ids is false.
				for (auto at = text.find("{note "); at != std::string::npos; at = text.find("{note ")) {
					const auto end = text.find('}', at);
					text.replace(at, end + 1 - at, ids ? "  ; id " + text.substr(at + 6, end - at - 6) : "");
				}
				lines.push_back(expand(text, games));
			}
			return lines;
		};
		// Hides the Case of the surrounding namespace within this test.
		struct Case
		{
			std::string name;
			std::vector<std::string> arguments;
			std::string library_line;
			bool ids;
		};
		// The order counts, as the cases share one folder: the second puts a library where the
		// plugin's belongs, and the third takes it away again.
		const Case cases[] = {
			{ "by_id_from_the_library_given", { "--disasm", game, "139670", given }, "library: " + given, true },
			{ "by_rva_from_the_library_the_plugin_loads", { "--disasm", game, expand("{fn 2}", games) },
			    "library: " + plugin_library.string(), true },
			{ "by_rva_with_no_library", { "--disasm", game, expand("{fn 2}", games) },
			    "library: none at " + plugin_library.string() + ", so no id is named", false },
		};
		for (const auto& c : cases) {
			SCOPED_TRACE(c.name);
			// copy_file does not create folders, so the parents have to be made first.
			if (c.name == "by_rva_from_the_library_the_plugin_loads") {
				fs::create_directories(plugin_library.parent_path());
				fs::copy_file(given, plugin_library);
			}
			if (c.name == "by_rva_with_no_library") {
				fs::remove(plugin_library);
			}
			const auto run = run_tool(folder, c.arguments);
			EXPECT_EQ(run.exit_code, 0);
			EXPECT_EQ(run.err, "");
			// Four lines come before the listing: game, platform, library and function. The
			// function's id is named even when it was asked for by rva, provided a library was
			// found.
			auto wanted = std::vector<std::string> { "game: " + game + " (1.10.99.0)",
				"  platform: Steam (steam_api64.dll next to the game)", c.library_line,
				expand("function at rva {fn 2}", games) + (c.ids ? ", id 139670" : "") };
			const auto lines = lines_of(run.out);
			for (const auto& line : expected(c.ids)) {
				wanted.push_back(line);
			}
			// The first lines whole, then each listed line in its order among the rest.
			ASSERT_GE(lines.size(), wanted.size()) << run.out;
			// Stands behind the ASSERT because begin() + 4 needs at least four lines in the
			// output.
			EXPECT_EQ(std::vector(lines.begin(), lines.begin() + 4), std::vector(wanted.begin(), wanted.begin() + 4));
			auto at = lines.begin() + 4;
			for (auto line = wanted.begin() + 4; line != wanted.end(); ++line) {
				// Goes on from the line last matched, so an expected line that stands further up
				// counts as missing. Lines in between, such as other instructions, may differ.
				at = std::find(at, lines.end(), *line);
				EXPECT_NE(at, lines.end()) << "no line, or not in its order: " << *line << "\n" << run.out;
				// at is now the end of the output and each later search would fail too, so one
				// report is enough.
				if (at == lines.end()) {
					break;
				}
			}
			EXPECT_EQ(lines.back(), wanted.back()) << run.out;
		}
	}

	// Tells two kinds of failure apart: exit code 1 with a message on the output when the function
	// cannot be listed, and 2 with a message on the error stream and no output when an argument or
	// a library does not fit.
	TEST(PortDisasm, NoListingOrABadInput)
	{
		const auto games = disasm_games();
		const auto folder = test_files::folder(VANTREL_SCRATCH_DIR);
		const auto ported = place_disasm(folder, games);
		const auto game = ported[3];
		const auto given = ported[4];
		// Not created in this test, so id_without_a_library finds nothing there.
		const auto plugin_library = folder / "new/Data/SFSE/Plugins/versionlib-1-10-99-0.bin";
		struct Case
		{
			std::string name;
			std::vector<std::string> arguments;
			int exit_code;
			std::string last;  // of the output
			std::string err;
		};
		// The helper has no unwind entry, so its rva gives the refusal with exit code 1. In 0x12G4
		// the G is no hex digit. ported[2] is the old game's library, so its header carries the
		// made-for version while the game is 1.10.99.0.
		const Case cases[] = {
			{ "no_unwind_entry", { "--disasm", game, expand("{helper}", games), given }, 1,
			    expand(
			        "no listing of the function: no unwind entry begins at the function's start (rva {helper})", games),
			    "" },
			{ "id_not_in_the_library", { "--disasm", game, "424242", given }, 2, "",
			    "vantrel-inspect: " + given + ": has no id 424242\n" },
			{ "id_without_a_library", { "--disasm", game, "139670" }, 2, "",
			    "vantrel-inspect: " + plugin_library.string() +
			        ": missing, and the function's id needs the address library\n" },
			{ "neither_id_nor_rva", { "--disasm", game, "0x12G4", given }, 2, "",
			    "vantrel-inspect: --disasm takes the function's id, or 0x and its rva, not '0x12G4'\n" },
			{ "library_of_another_game", { "--disasm", game, "139670", ported[2] }, 2, "",
			    "vantrel-inspect: " + ported[2] + ": is the address library of " VANTREL_GAME_VERSION_TEXT ", not of " +
			        game + "'s 1.10.99.0\n" },
		};
		for (const auto& c : cases) {
			SCOPED_TRACE(c.name);
			const auto run = run_tool(folder, c.arguments);
			EXPECT_EQ(run.exit_code, c.exit_code);
			EXPECT_EQ(run.err, c.err);
			const auto lines = lines_of(run.out);
			// No output counts as an empty last line, which is what the cases with exit code 2
			// expect.
			EXPECT_EQ(lines.empty() ? "" : lines.back(), c.last) << run.out;
		}
	}
}
