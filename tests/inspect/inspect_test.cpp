#include "Plugin/game_version.h"
#include "Plugin/shared/call_sites.h"
#include "tests/inspect/tool_run.h"
#include "tests/support/standin_like.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
	namespace fs = std::filesystem;
	using addrlib_writer::Entry;
	using standin_like::Game;
	using tool_run::lines_of;
	using tool_run::run_tool;

	// The strings here are built at start-up in the order they are written, and kStops, kMismatch
	// and the table of cases read earlier ones. A string therefore has to stand above everything
	// that uses it, or it would be read before it is constructed.
	const std::string kVantrel = "Vantrel " VANTREL_VERSION_TEXT;
	// Opens the verdict when the plugin itself would report an error and stop the game. A library
	// refused only for its name gets "would not load this library" instead, and both come with
	// exit code 1.
	const std::string kStops = kVantrel + " would end the game with: ";
	// Compared whole with the error stream, so a change to the usage text in the tool has to be
	// made here as well. Unknown options and bad platform words print a line of their own before
	// it.
	const std::string kUsage =
	    "usage: vantrel-inspect [--json] [--platform steam|store] GAME.exe [LIBRARY.bin]\n"
	    "       vantrel-inspect --port [--json] [--platform steam|store] [--sites FILE | --write-rows FILE]\n"
	    "                       OLD.exe OLD.bin NEW.exe NEW.bin\n"
	    "       vantrel-inspect --disasm [--platform steam|store] GAME.exe ID|0xRVA [LIBRARY.bin]\n"
	    "       vantrel-inspect --version | --help\n";
	// The two full names are relative to the game's folder and differ only in the "-1" before the
	// extension, which marks the Microsoft Store's file. kGivenName is the bare Steam name, so a
	// library written under it lands beside the game and counts as given from outside the plugins'
	// folder.
	constexpr auto kSteamName = "Data/SFSE/Plugins/versionlib-" VANTREL_GAME_VERSION_DASHED ".bin";
	constexpr auto kStoreName = "Data/SFSE/Plugins/versionlib-" VANTREL_GAME_VERSION_DASHED "-1.bin";
	constexpr auto kGivenName = "versionlib-" VANTREL_GAME_VERSION_DASHED ".bin";
	constexpr auto kPlugins = "Data/SFSE/Plugins/";
	// Expected when a library named on the command line lies in the game's plugins folder. Its
	// file name then counts in the verdict, unlike that of a library given from elsewhere.
	const std::string kGivenInside =
	    "  given, in the game's Data/SFSE/Plugins: judged as the plugin would judge it, name included";
	// These say whether steam_api64.dll is written beside the game, not which library name is
	// used. Cases combine them freely with kSteamName and kStoreName to get a platform and a file
	// that do not match.
	constexpr bool kSteam = true;
	constexpr bool kStore = false;

	// The line on a library given from elsewhere, which names the one the plugin loads.
	std::string given_outside(const std::string& load_name = kGivenName)
	{
		// The default name is the Steam one. A case whose game has no steam_api64.dll beside it
		// has to pass the name with "-1", because the tool then expects the Microsoft Store's
		// file.
		return "  given from outside the game's Data/SFSE/Plugins: judged by its contents; the plugin loads it there "
		       "only as " +
		       load_name;
	}

	std::string library_bytes(const Game& game, addrlib_writer::Header header = {})
	{
		// The default header carries the game's own version, so a case gets a matching library
		// unless it passes a header of its own. The entries are written in the game's order, which
		// is not sorted by id.
		return addrlib_writer::file_bytes(header, game.entries);
	}

	// The game as Starfield.exe in the folder, with steam_api64.dll beside it in a Steam install.
	void place_game(const fs::path& folder, const Game& game, bool steam)
	{
		// The section data, and with it any byte altered by put_byte, is taken from the image at
		// this moment, so changes to the game must come before the call.
		test_files::write_file(folder / "Starfield.exe", pe_writer::file_bytes(game.image));
		if (steam) {
			// Two bytes are enough, because the platform is judged by whether a file of this name
			// is there and not by what it holds.
			test_files::write_file(folder / "steam_api64.dll", "MZ");
		}
	}

	// The game and its library under a name of the folder's.
	std::vector<std::string> install(const fs::path& folder, const Game& game, const std::string& library,
	    const std::string& library_name = kSteamName, bool steam = kSteam)
	{
		place_game(folder, game, steam);
		test_files::write_file(folder / library_name, library);
		// Only the game is passed, so the tool has to find the library itself under the name the
		// plugin would load. A case that writes another name tests the library being absent from
		// its place.
		return { (folder / "Starfield.exe").string() };
	}

	// The game, and its library given on the command line: by default under the
	// name the plugin loads, beside the game rather than in its plugins' folder.
	std::vector<std::string> given(const fs::path& folder, const Game& game, const std::string& library,
	    const std::string& library_name = kGivenName, bool steam = kSteam)
	{
		place_game(folder, game, steam);
		test_files::write_file(folder / library_name, library);
		// Both paths are passed. With a name that starts with the plugins' folder the library
		// counts as lying inside it, and its name is judged too.
		return { (folder / "Starfield.exe").string(), (folder / library_name).string() };
	}

	// Writes the game's bytes alone and still names a library.bin that is not written. The cases
	// built on it expect an error about the game, so they also show that the game is judged before
	// the library is read.
	std::vector<std::string> game_only(const fs::path& folder, const std::string& bytes)
	{
		test_files::write_file(folder / "Starfield.exe", bytes);
		return { (folder / "Starfield.exe").string(), (folder / "library.bin").string() };
	}

	template <class Change>
	Game changed(Change change)
	{
		// The game is copied here, so what one case changes cannot reach another, whatever order
		// the tests run in.
		auto game = standin_like::game();
		change(game);
		return game;
	}

	// The address must lie in the first section, as nothing checks the index. Site 3 at rva
	// 0x10C0, for example, is byte 0xC0 of a section that starts at rva 0x1000.
	void put_byte(Game& game, std::uint32_t rva, char byte)
	{
		game.image.sections[0].data[rva - pe_writer::section_rva(0)] = byte;
	}

	// One run of the tool and what it must give. Exit code 0 means the sites can be patched, or
	// that help or the version was printed; 1 means the plugin would stop the game or not load the
	// library; 2 means bad arguments or a file that cannot be used.
	struct Case
	{
		// Becomes part of the test's name, so it may hold only letters, digits and underscores and
		// must differ from the other rows' names, as GoogleTest requires.
		std::string name;
		// A function rather than a ready list, because the test's folder is not known when the
		// table is built. Files are written only when the row's own test runs.
		std::function<std::vector<std::string>(const fs::path&)> files;  // writes them, gives the arguments
		int exit_code;
		std::vector<std::string> lines;  // each contained in a line of the output; {dir} is the test's folder
		std::string last;                // the output's last line; empty: no output
		std::string err;                 // the error stream, whole
	};

	// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure
	// messages instead of a dump of the struct's bytes.
	void PrintTo(const Case& c, std::ostream* os)
	{
		*os << c.name;
	}

	std::string expand(std::string text, const fs::path& folder)
	{
		// Each turn searches from the start again, so the folder's path must not hold the mark
		// itself or the loop would not end. The 5 below is the length of "{dir}".
		for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
			text.replace(at, 5, folder.string());
		}
		return text;
	}

	// The library's path in this message is the given one beside the game. Rows for kSteamName or
	// kStoreName cannot use it and spell the path out.
	const std::string kLocate =
	    "Failed to locate an appropriate address library with the path: {dir}/versionlib-" VANTREL_GAME_VERSION_DASHED
	    ".bin";
	// The verdict squeezes the plugin's report of several lines into one and adds the game's
	// version in brackets. The rows that use it also look for the separate report lines.
	const std::string kMismatch =
	    kStops + "Address library version mismatch. Read-in: 1.10.30.0 (the game is " VANTREL_GAME_VERSION_TEXT ")";

	std::string library_cut_short()
	{
		// Three bytes fewer leave the header whole and cut into the records, so the tool can still
		// print the format, version and record count before it says that the file is too short.
		const auto bytes = library_bytes(standin_like::game());
		return bytes.substr(0, bytes.size() - 3);
	}

	addrlib_writer::Header version_1_10_30()
	{
		addrlib_writer::Header header;
		// Differs from the game's version, so the plugin reports a mismatch. The file's name is
		// not changed by this; only the version inside its header is.
		header.version = { 1, 10, 30, 0 };
		return header;
	}

	const Case kCases[] = {
		{ "patchable",
		    [](const fs::path& d) { return install(d, standin_like::game(), library_bytes(standin_like::game())); }, 0,
		    { "game: {dir}/Starfield.exe", "  ProductVersion: " VANTREL_GAME_VERSION_TEXT,
		        "    .text     rva 0x00001000  size 0x00000400  file 0x00000400  size 0x00000400  text_exec",
		        "  executable code: rva 0x00001000 to 0x00001400",
		        "  platform: Steam (steam_api64.dll next to the game)", "library: {dir}/" + std::string { kSteamName },
		        "  the one file the plugin loads for this game version on this platform",
		        "  format 2, version " VANTREL_GAME_VERSION_TEXT ", name \"vantrel test\", pointer size 8, 7 records",
		        "ids out of order (the plugin sorts them)",
		        "  1  130787+130  rva 0x00001040  file 0x00000440  E8 CB 02 00 00  relative call to rva 0x00001310",
		        "  7  211739+370  rva 0x000011C0  file 0x000005C0  E8 AB 01 00 00  relative call to rva 0x00001370" },
		    kVantrel + " can patch all seven sites of this game", "" },
		{ "microsoft_store_name",
		    [](const fs::path& d) {
		        // Without steam_api64.dll the tool takes the game for the Microsoft Store's and
		        // looks for the "-1" file, so the name and the platform agree here.
		        return install(d, standin_like::game(), library_bytes(standin_like::game()), kStoreName, kStore);
		    },
		    0,
		    { "  platform: Microsoft Store (no steam_api64.dll next to the game)",
		        "library: {dir}/" + std::string { kStoreName } },
		    kVantrel + " can patch all seven sites of this game", "" },
		{ "steam_install_with_only_the_store_file",
		    [](const fs::path& d) {
		        // The library is sound, but under the other platform's name. The tool must not
		        // fall back to it: the plugin would load only the Steam file and stop without it.
		        return install(d, standin_like::game(), library_bytes(standin_like::game()), kStoreName, kSteam);
		    },
		    1,
		    { "  platform: Steam (steam_api64.dll next to the game)",
		        "  missing: the plugin loads only this file for this game version on this platform" },
		    kStops + "Failed to find address library file: {dir}/" + kSteamName, "" },
		{ "store_install_with_only_the_steam_file",
		    [](const fs::path& d) {
		        return install(d, standin_like::game(), library_bytes(standin_like::game()), kSteamName, kStore);
		    },
		    1, { "library: {dir}/" + std::string { kStoreName } },
		    kStops + "Failed to find address library file: {dir}/" + kStoreName, "" },
		{ "given_store_name_read_as_steam",
		    [](const fs::path& d) { return given(d, standin_like::game(), library_cut_short(), kStoreName, kSteam); },
		    1,
		    { kGivenInside, "  does not read; named as the plugin loads it, the plugin would report:",
		        "    Failed to locate an appropriate address library with the path: {dir}/" +
		            std::string { kStoreName },
		        "    Current platform: Steam", "  why: the file is too short: it ends inside its records" },
		    kVantrel +
		        " would not load this library: for game version " VANTREL_GAME_VERSION_TEXT " on Steam it loads only "
		        "versionlib-" VANTREL_GAME_VERSION_DASHED ".bin, not versionlib-" VANTREL_GAME_VERSION_DASHED "-1.bin",
		    "" },
		{ "given_steam_name_read_as_store",
		    [](const fs::path& d) { return given(d, standin_like::game(), library_cut_short(), kSteamName, kStore); },
		    1, { "    Current platform: Microsoft Store" },
		    kVantrel + " would not load this library: for game version " VANTREL_GAME_VERSION_TEXT
		               " on Microsoft Store it loads only "
		               "versionlib-" VANTREL_GAME_VERSION_DASHED "-1.bin, not versionlib-" VANTREL_GAME_VERSION_DASHED
		               ".bin",
		    "" },
		{ "ids_in_order_given_by_path",
		    [](const fs::path& d) {
		        // Sorting by id turns the tool's note from "ids out of order" to "ids in order".
		        // The sites do not change, as each is found by its id and not by its place in the
		        // file.
		        auto game = standin_like::game();
		        std::ranges::sort(game.entries, {}, &Entry::id);
		        return given(d, game, library_bytes(game));
		    },
		    0, { "library: {dir}/versionlib-" VANTREL_GAME_VERSION_DASHED ".bin", given_outside(), "ids in order" },
		    kVantrel + " can patch all seven sites of this game", "" },
		{ "no_library", [](const fs::path& d) { return install(d, standin_like::game(), "", "elsewhere.bin"); }, 1,
		    { "library: {dir}/" + std::string { kSteamName },
		        "  missing: the plugin loads only this file for this game version on this platform",
		        "report:", "  Failed to find address library file: " },
		    kStops + "Failed to find address library file: {dir}/" + kSteamName, "" },
		{ "broken_site",
		    [](const fs::path& d) {
		        // Replaces the opcode 0xE8 of site 3 and leaves its displacement, so the row
		        // expects 90 6B 02 00 00. The bytes are shown although they are no call, and the
		        // verdict names the byte that was found.
		        const auto game = changed([](Game& g) { put_byte(g, standin_like::site_rva(3), '\x90'); });
		        return install(d, game, library_bytes(game));
		    },
		    1, { "  3  139689+679  rva 0x000010C0  file 0x000004C0  90 6B 02 00 00  in the code, no relative call" },
		    kStops + "Patch site 139689+679 does not hold a relative call (found byte 0x90); the address library "
		             "does not match this game.",
		    "" },
		{ "site_in_data",
		    [](const fs::path& d) {
		        // An entry holds the function's offset and the site adds 812 to it, so 812 is
		        // taken off to put the site itself at rva 0x2010. The data section holds that
		        // address, so five bytes can be shown even though they are not code.
		        const auto game = changed([](Game& g) { g.entries[1].offset = standin_like::kDataRva + 0x10 - 812; });
		        return install(d, game, library_bytes(game));
		    },
		    1, { "  2  139670+812  rva 0x00002010  file 0x00000810  00 00 00 00 00  outside the executable code" },
		    kStops +
		        "Patch site 139670+812 lies outside the game's code; the address library does not match this game.",
		    "" },
		{ "site_past_every_section",
		    [](const fs::path& d) {
		        // The site itself lands on rva 0x10000000, which no section holds. The file offset
		        // and bytes then show as "-", and the verdict is the same as for a site in data.
		        const auto game = changed([](Game& g) { g.entries[4].offset = 0x10000000 - 569; });
		        return install(d, game, library_bytes(game));
		    },
		    1, { "  5  134324+569  rva 0x10000000  file -  bytes -  outside the executable code" },
		    kStops +
		        "Patch site 134324+569 lies outside the game's code; the address library does not match this game.",
		    "" },
		{ "missing_id",
		    [](const fs::path& d) {
		        // Removes the entry of id 139722, the fourth site's. The library still reads,
		        // since its record count is written from the entries that are left.
		        const auto game = changed([](Game& g) { g.entries.erase(g.entries.begin() + 3); });
		        return install(d, game, library_bytes(game));
		    },
		    1, { "  4  139722+35   id not in the library", "  Compiled IDDatabase version: 2" },
		    kStops + "Failed to find the id within the address library: 139722", "" },
		{ "wrong_version",
		    [](const fs::path& d) {
		        // The mismatch decides the verdict, yet the sites are still inspected, so the row
		        // also expects the call of site 1 to be resolved.
		        return given(d, standin_like::game(), library_bytes(standin_like::game(), version_1_10_30()));
		    },
		    1,
		    { "  format 2, version 1.10.30.0, name", "relative call to rva 0x00001310",
		        "report:", "  Address library version mismatch.", "  Read-in: 1.10.30.0" },
		    kMismatch, "" },
		{ "wrong_version_records_cut_short",
		    [](const fs::path& d) {
		        // Two things are wrong at once. The version in the header is judged before the
		        // records, so the verdict is the mismatch; the library's own section still tells
		        // what the plugin would report if the version were right.
		        const auto bytes = library_bytes(standin_like::game(), version_1_10_30());
		        return given(d, standin_like::game(), bytes.substr(0, bytes.size() - 3));
		    },
		    1,
		    { "  does not read; were its version the game's, the plugin would report:", "    " + kLocate,
		        "report:", "  Read-in: 1.10.30.0" },
		    kMismatch, "" },
		{ "wrong_version_hostile_count",
		    [](const fs::path& d) {
		        // The count is shown as the unsigned 4294967295, though only seven records follow.
		        // As the version is judged first, this count does not reach the verdict;
		        // hostile_count has the same count with the right version.
		        return given(d, standin_like::game(),
		            addrlib_writer::header_bytes(version_1_10_30(), 0xFFFFFFFF) +
		                addrlib_writer::encode(standin_like::game().entries, 8));
		    },
		    1, { "pointer size 8, 4294967295 records" }, kMismatch, "" },
		{ "game_without_version",
		    [](const fs::path& d) {
		        return game_only(d, pe_writer::file_bytes(changed([](Game& g) { g.image.version.reset(); }).image));
		    },
		    2, {}, "", "vantrel-inspect: {dir}/Starfield.exe: has no version resource\n" },
		{ "german_string_table_only",
		    [](const fs::path& d) {
		        // 0407 is the language id of German and 04B0 the Unicode code page. The resource
		        // is there, but the reader wants the US English table, so the message differs from
		        // that of a game with no version resource.
		        return game_only(d,
		            pe_writer::file_bytes(changed([](Game& g) { g.image.version->string_table = "040704B0"; }).image));
		    },
		    2, {}, "",
		    "vantrel-inspect: {dir}/Starfield.exe: its version resource has no US English ProductVersion\n" },
		{ "version_not_a_number",
		    [](const fs::path& d) {
		        // The version is present and in the right language but is no number. The message
		        // quotes the text as it was found.
		        return game_only(d, pe_writer::file_bytes(
		                                changed([](Game& g) { g.image.version->product_version = "one.ten"; }).image));
		    },
		    2, {}, "", "vantrel-inspect: {dir}/Starfield.exe: its ProductVersion \"one.ten\" is not a version\n" },
		{ "empty_game", [](const fs::path& d) { return game_only(d, ""); }, 2, {}, "",
		    "vantrel-inspect: {dir}/Starfield.exe: not a PE file\n" },
		{ "not_pe", [](const fs::path& d) { return game_only(d, "#!/bin/sh\necho not a game\n"); }, 2, {}, "",
		    "vantrel-inspect: {dir}/Starfield.exe: not a PE file\n" },
		{ "pe32",
		    [](const fs::path& d) {
		        // Marks the file as PE32, whose headers are otherwise well formed, so the refusal
		        // comes from the 32-bit format and not from a broken file.
		        return game_only(d, pe_writer::file_bytes(changed([](Game& g) { g.image.pe32 = true; }).image));
		    },
		    2, {}, "", "vantrel-inspect: {dir}/Starfield.exe: a 32-bit PE file; the game is a 64-bit program\n" },
		{ "cut_in_optional_header",
		    [](const fs::path& d) {
		        // The optional header's magic starts at 0x98, after the NT signature and file header.
		        return game_only(d, pe_writer::file_bytes(standin_like::game().image).substr(0, 0x99));
		    },
		    2, {}, "", "vantrel-inspect: {dir}/Starfield.exe: the PE file ends inside its headers\n" },
		{ "arm64",
		    [](const fs::path& d) {
		        // The NT signature starts at 0x80 and takes four bytes, so the machine field is
		        // the two bytes at 0x84. They are stored low byte first, hence 64 AA for 0xAA64.
		        auto bytes = pe_writer::file_bytes(standin_like::game().image);
		        bytes.replace(0x84, 2, "\x64\xAA");  // machine 0xAA64
		        return game_only(d, bytes);
		    },
		    2, {}, "", "vantrel-inspect: {dir}/Starfield.exe: not an x86-64 PE file\n" },
		{ "cut_in_section_table",
		    [](const fs::path& d) {
		        // The cut at 0x1A0 lies beyond the optional header, so the headers read and the
		        // table of sections is the first thing found incomplete.
		        return game_only(d, pe_writer::file_bytes(standin_like::game().image).substr(0, 0x1A0));
		    },
		    2, {}, "", "vantrel-inspect: {dir}/Starfield.exe: the PE file ends inside its section table\n" },
		{ "cut_in_code",
		    [](const fs::path& d) {
		        // The data of .text runs from file offset 0x400 to 0x800. Cutting at 0x500 keeps
		        // the headers and section table whole and loses part of what the table promises.
		        return game_only(d, pe_writer::file_bytes(standin_like::game().image).substr(0, 0x500));
		    },
		    2, {}, "", "vantrel-inspect: {dir}/Starfield.exe: the PE file ends inside the data of its sections\n" },
		{ "game_missing", [](const fs::path& d) { return std::vector { (d / "Missing.exe").string() }; }, 2, {}, "",
		    "vantrel-inspect: {dir}/Missing.exe: cannot be read\n" },
		{ "game_is_a_folder", [](const fs::path& d) { return std::vector { d.string() }; }, 2, {}, "",
		    "vantrel-inspect: {dir}: cannot be read\n" },
		{ "library_missing",
		    [](const fs::path& d) {
		        // Written without steam_api64.dll, so the expected line names the "-1" file. A
		        // library named on the command line that does not exist is bad input with exit
		        // code 2, while one absent from its place in the plugins' folder gives 1. The
		        // output up to that point is still printed.
		        test_files::write_file(d / "Starfield.exe", pe_writer::file_bytes(standin_like::game().image));
		        return std::vector { (d / "Starfield.exe").string(), (d / "none.bin").string() };
		    },
		    2, { "library: {dir}/none.bin" }, given_outside("versionlib-" VANTREL_GAME_VERSION_DASHED "-1.bin"),
		    "vantrel-inspect: {dir}/none.bin: cannot be read\n" },
		{ "library_ends_in_records",
		    [](const fs::path& d) { return given(d, standin_like::game(), library_cut_short()); }, 1,
		    { "  format 2, version " VANTREL_GAME_VERSION_TEXT, "  does not read: see the report below", "report:",
		        "  " + kLocate, "  Current version: " VANTREL_GAME_VERSION_TEXT, "  Current platform: Steam" },
		    kStops + kLocate + " (the file is too short: it ends inside its records)", "" },
		{ "library_ends_in_header",
		    [](const fs::path& d) {
		        // The format takes four bytes and each part of the version four more, so ten bytes
		        // end inside the second part. There is no full version to compare, and the verdict
		        // is a failure to read rather than a mismatch.
		        return given(d, standin_like::game(), library_bytes(standin_like::game()).substr(0, 10));
		    },
		    1, { "  does not read: see the report below", "  Current platform: Steam" },
		    kStops + kLocate + " (the file is too short: it ends inside its header)", "" },
		{ "hostile_count",
		    [](const fs::path& d) {
		        // With the right version the count itself is judged. It is refused as more than
		        // the file can hold, a different message from that of a file that merely ends too
		        // early.
		        const auto game = standin_like::game();
		        return given(
		            d, game, addrlib_writer::header_bytes({}, 0xFFFFFFFF) + addrlib_writer::encode(game.entries, 8));
		    },
		    1, { "pointer size 8, 4294967295 records" },
		    kStops + kLocate + " (its header counts 4294967295 records, more than the file holds)", "" },
		{ "count_one_past_the_records",
		    [](const fs::path& d) {
		        // Seven records are written and eight are counted. That is near enough to pass the
		        // check of the count, so the end of the file is met only while the records are
		        // read.
		        const auto game = standin_like::game();
		        return given(d, game, addrlib_writer::header_bytes({}, 8) + addrlib_writer::encode(game.entries, 8));
		    },
		    1, { "pointer size 8, 8 records" },
		    kStops + kLocate + " (the file is too short: it ends inside its records)", "" },
		{ "negative_name_length",
		    [](const fs::path& d) {
		        // The fields are written by hand: the format, the four parts of the version, then
		        // a name length of -1. The 64 zero bytes after them keep the file from being
		        // refused as too short before the length is judged.
		        std::string bytes;
		        for (const std::int32_t field : { 2, VANTREL_GAME_VERSION_PARTS, -1 }) {
			        addrlib_writer::append(bytes, field);
		        }
		        return given(d, standin_like::game(), bytes + std::string(64, '\0'));
		    },
		    1, { "  Current platform: Steam" }, kStops + kLocate + " (its header gives its name a negative length)",
		    "" },
		{ "scaled_offset_with_pointer_size_0",
		    [](const fs::path& d) {
		        // The header reads, as the expected line with pointer size 0 shows. It is the
		        // single record, which needs the pointer size to work out its offset, that makes
		        // the library unreadable.
		        addrlib_writer::Header header;
		        header.pointer_size = 0;
		        return given(d, standin_like::game(),
		            addrlib_writer::header_bytes(header, 1) + addrlib_writer::record_bytes(0x91));
		    },
		    1, { "pointer size 0, 1 records" },
		    kStops + kLocate + " (a record scales its offset by the header's pointer size, which is 0)", "" },
		{ "format_1",
		    [](const fs::path& d) {
		        // The plugin has a report of its own for an unsupported format, so the verdict
		        // does not begin with the text of kLocate as other unreadable libraries' verdicts
		        // do.
		        addrlib_writer::Header header;
		        header.format = 1;
		        return given(d, standin_like::game(), library_bytes(standin_like::game(), header));
		    },
		    1, { "  Unsupported address library format: 1", "  Compiled IDDatabase version: 2" },
		    kStops + "Unsupported address library format: 1", "" },
		{ "unhandled_type",
		    [](const fs::path& d) {
		        // The 16 zero bytes give the record more than enough data, so its type is what is
		        // refused and not its length. The plugin's text for this is the bare "unhandled
		        // type"; the reason in brackets is added by the tool.
		        return given(d, standin_like::game(),
		            addrlib_writer::header_bytes({}, 1) + addrlib_writer::record_bytes(0x08) + std::string(16, '\0'));
		    },
		    1, { "  format 2, version " VANTREL_GAME_VERSION_TEXT, "report:", "  why: a record has an unknown type" },
		    kStops + "unhandled type (a record has an unknown type)", "" },
		{ "call_leaves_the_code",
		    [](const fs::path& d) {
		        // Bytes 1 to 4 of a call are its displacement, low byte first, so 00 00 00 70 is
		        // 0x70000000. The call at rva 0x1040 then leads to 0x1045 + 0x70000000 =
		        // 0x70001045. The opcode is untouched: the site is a relative call and fails only
		        // by its target.
		        const auto game = changed([](Game& g) {
			        for (const auto& [at, byte] :
			            { std::pair { 1u, '\x00' }, { 2u, '\x00' }, { 3u, '\x00' }, { 4u, '\x70' } }) {
				        put_byte(g, standin_like::site_rva(1) + at, byte);
			        }
		        });
		        return install(d, game, library_bytes(game));
		    },
		    1,
		    { "  1  130787+130  rva 0x00001040  file 0x00000440  E8 00 00 00 70  relative call to rva 0x70001045, "
		      "outside the executable code" },
		    kStops + "Patch site 130787+130 does not hold a relative call into the game's code (its call leads to rva "
		             "0x70001045); the address library does not match this game.",
		    "" },
		{ "given_from_outside_under_another_name",
		    [](const fs::path& d) {
		        // Outside the plugins' folder the name does not count. The library is judged by
		        // its contents, and the tool only adds the name under which the plugin would load
		        // it.
		        return given(d, standin_like::game(), library_bytes(standin_like::game()), "library.bin");
		    },
		    0, { "library: {dir}/library.bin", given_outside() }, kVantrel + " can patch all seven sites of this game",
		    "" },
		{ "store_file_given_from_outside_for_a_steam_game",
		    [](const fs::path& d) {
		        return given(d, standin_like::game(), library_bytes(standin_like::game()),
		            "versionlib-" VANTREL_GAME_VERSION_DASHED "-1.bin", kSteam);
		    },
		    0, { given_outside() }, kVantrel + " can patch all seven sites of this game", "" },
		{ "given_under_another_name",
		    [](const fs::path& d) {
		        // The same contents as in the row for a library outside, but in the plugins'
		        // folder, where the name decides. The sites are still inspected and printed before
		        // the verdict refuses the library.
		        return given(d, standin_like::game(), library_bytes(standin_like::game()),
		            std::string { kPlugins } + "library.bin");
		    },
		    1, { kGivenInside, "relative call to rva 0x00001310" },
		    kVantrel + " would not load this library: for game version " VANTREL_GAME_VERSION_TEXT
		               " on Steam it loads only "
		               "versionlib-" VANTREL_GAME_VERSION_DASHED ".bin, not library.bin",
		    "" },
		{ "given_in_the_plugins_folder_by_another_spelling",
		    [](const fs::path& d) {
		        // Letter case and the step through ".." must not hide that this is the plugins'
		        // folder. If the paths were compared as plain text, the library would count as
		        // given from outside and pass.
		        return given(d, standin_like::game(), library_bytes(standin_like::game()),
		            "data/Sfse/other/../PLUGINS/library.bin");
		    },
		    1, { kGivenInside },
		    kVantrel + " would not load this library: for game version " VANTREL_GAME_VERSION_TEXT
		               " on Steam it loads only "
		               "versionlib-" VANTREL_GAME_VERSION_DASHED ".bin, not library.bin",
		    "" },
		{ "given_name_in_another_letter_case",
		    [](const fs::path& d) {
		        return given(d, standin_like::game(), library_bytes(standin_like::game()),
		            "VersionLib-" VANTREL_GAME_VERSION_DASHED ".BIN");
		    },
		    0, {}, kVantrel + " can patch all seven sites of this game", "" },
		{ "another_version_without_a_row",
		    [](const fs::path& d) {
		        const auto game = changed([](Game& g) { g.image.version->product_version = "1.10.32.0"; });
		        addrlib_writer::Header header;
		        header.version = { 1, 10, 32, 0 };
		        return install(d, game, library_bytes(game, header), "Data/SFSE/Plugins/versionlib-1-10-32-0.bin");
		    },
		    0, { "  7  211739+370  rva 0x000011C0  file 0x000005C0  E8 AB 01 00 00  relative call to rva 0x00001370" },
		    kVantrel + " can patch all seven sites of this game, and warns: This game is version 1.10.32.0, but "
		               "Vantrel was made for game version " VANTREL_GAME_VERSION_TEXT
		               "; the game may not work with it. Look for a "
		               "Vantrel update for game version 1.10.32.0.",
		    "" },
		{ "steam_library_in_upper_case",
		    [](const fs::path& d) {
		        // Written by hand in upper case while kStore keeps place_game from adding the
		        // usual name, so only a search that ignores letter case can find Steam here.
		        test_files::write_file(d / "STEAM_API64.DLL", "MZ");
		        return install(d, standin_like::game(), library_bytes(standin_like::game()), kSteamName, kStore);
		    },
		    0, { "  platform: Steam (steam_api64.dll next to the game)" },
		    kVantrel + " can patch all seven sites of this game", "" },
		{ "store_given_for_a_steam_folder",
		    [](const fs::path& d) {
		        auto arguments =
		            install(d, standin_like::game(), library_bytes(standin_like::game()), kStoreName, kSteam);
		        // The option goes before the game here and after it in the row for the opposite
		        // override, so the two together show that both places are accepted.
		        arguments.insert(arguments.begin(), { "--platform", "store" });
		        return arguments;
		    },
		    0,
		    { "  platform: Microsoft Store (--platform store; steam_api64.dll next to the game)",
		        "library: {dir}/" + std::string { kStoreName } },
		    kVantrel + " can patch all seven sites of this game", "" },
		{ "steam_given_for_a_store_folder",
		    [](const fs::path& d) {
		        auto arguments =
		            install(d, standin_like::game(), library_bytes(standin_like::game()), kStoreName, kStore);
		        arguments.insert(arguments.end(), { "--platform", "steam" });
		        return arguments;
		    },
		    1,
		    { "  platform: Steam (--platform steam; no steam_api64.dll next to the game)",
		        "  missing: the plugin loads only this file for this game version on this platform" },
		    kStops + "Failed to find address library file: {dir}/" + kSteamName, "" },
		{ "steam_library_is_a_folder",
		    [](const fs::path& d) {
		        // A folder of this name does not make the game a Steam install; only a file does.
		        fs::create_directories(d / "steam_api64.dll");
		        return install(d, standin_like::game(), library_bytes(standin_like::game()), kStoreName, kStore);
		    },
		    0, { "  platform: Microsoft Store (no steam_api64.dll next to the game)" },
		    kVantrel + " can patch all seven sites of this game", "" },
		{ "folder_in_place_of_the_library",
		    [](const fs::path& d) {
		        place_game(d, standin_like::game(), kSteam);
		        // Something does exist under the library's name, so the tool does not call it
		        // missing. It fails on opening it, and the plugin's own message for that becomes
		        // the verdict.
		        fs::create_directories(d / kSteamName);
		        return std::vector { (d / "Starfield.exe").string() };
		    },
		    1,
		    { "  the one file the plugin loads for this game version on this platform",
		        "  does not read: see the report below", "report:", "  failed to open address library file" },
		    kStops + "failed to open address library file", "" },
		{ "folder_given_as_the_library",
		    [](const fs::path& d) {
		        place_game(d, standin_like::game(), kSteam);
		        // Exists but cannot be opened as a file, which gives exit code 1 with the plugin's
		        // message. A given path that does not exist at all gives 2.
		        fs::create_directories(d / kGivenName);
		        return std::vector { (d / "Starfield.exe").string(), (d / kGivenName).string() };
		    },
		    1, { given_outside() }, kStops + "failed to open address library file", "" },
		{ "no_records",
		    [](const fs::path& d) {
		        // An empty library has to be refused for its count. The version matches and zero
		        // bytes follow the header, so neither a mismatch nor a short file can be the
		        // reason.
		        return given(d, standin_like::game(), addrlib_writer::header_bytes({}, 0) + std::string(16, '\0'));
		    },
		    1, { "pointer size 8, 0 records", "  why: its header counts no records" },
		    kStops + kLocate + " (its header counts no records)", "" },
		{ "no_arguments", [](const fs::path&) { return std::vector<std::string> {}; }, 2, {}, "", kUsage },
		{ "three_files",
		    [](const fs::path&) {
		        return std::vector<std::string> { "a", "b", "c" };
		    },
		    2, {}, "", kUsage },
		{ "port_with_three_files",
		    [](const fs::path&) {
		        return std::vector<std::string> { "--port", "a", "b", "c" };
		    },
		    2, {}, "", kUsage },
		{ "unknown_option",
		    [](const fs::path&) {
		        return std::vector<std::string> { "a", "--verbose" };
		    },
		    2, {}, "", "vantrel-inspect: unknown option '--verbose'\n" + kUsage },
		{ "unknown_option_with_a_control_character",
		    [](const fs::path&) {
		        // The escape character has to show as \x1B in the error line, since raw it could
		        // drive the terminal. This is the error stream's counterpart to the tests of
		        // escapes in the output.
		        return std::vector<std::string> { "--port", "-\x1B[2J" };
		    },
		    2, {}, "", "vantrel-inspect: unknown option '-\\x1B[2J'\n" + kUsage },
		{ "version", [](const fs::path&) { return std::vector<std::string> { "--version" }; }, 0, {},
		    "vantrel-inspect from " + kVantrel + ", made for game version " VANTREL_GAME_VERSION_TEXT, "" },
		{ "help_after_other_arguments",
		    [](const fs::path&) {
		        // Help wins over other arguments: "a" names no existing file, yet the exit code is
		        // 0 and the error stream stays empty.
		        return std::vector<std::string> { "--json", "a", "--help" };
		    },
		    0,
		    { "usage: vantrel-inspect [--json] [--platform steam|store] GAME.exe [LIBRARY.bin]",
		        "       vantrel-inspect --version | --help", "GAME.exe [LIBRARY.bin]: ", "--port: ", "--json: ",
		        "--write-rows FILE: ", "--disasm: ", "--platform: ", "--version: " },
		    "--version: Vantrel's version and the game version it is made for.", "" },
		{ "platform_of_no_store",
		    [](const fs::path&) {
		        // The platform's word is compared by exact letter case, unlike file names. The
		        // error quotes the word that was given.
		        return std::vector<std::string> { "--platform", "Steam", "a" };
		    },
		    2, {}, "", "vantrel-inspect: --platform takes steam or store, not 'Steam'\n" + kUsage },
		{ "platform_twice",
		    [](const fs::path&) {
		        // Refused even though both words agree, so the tool has no rule about which of two
		        // options would win.
		        return std::vector<std::string> { "--platform", "steam", "--platform", "steam", "a" };
		    },
		    2, {}, "", kUsage },
		{ "platform_without_its_word",
		    [](const fs::path&) {
		        return std::vector<std::string> { "a", "--platform" };
		    },
		    2, {}, "", kUsage },
		{ "sites_without_port",
		    [](const fs::path&) {
		        return std::vector<std::string> { "--sites", "s.txt", "a" };
		    },
		    2, {}, "", kUsage },
		{ "sites_without_its_file",
		    [](const fs::path&) {
		        return std::vector<std::string> { "--port", "a", "b", "c", "d", "--sites" };
		    },
		    2, {}, "", kUsage },
		{ "write_rows_without_port",
		    [](const fs::path&) {
		        return std::vector<std::string> { "--write-rows", "rows.h", "a" };
		    },
		    2, {}, "", kUsage },
		{ "write_rows_with_sites",
		    [](const fs::path&) {
		        // The number of files is right, so it is the two options together that are
		        // refused; the usage text offers them as alternatives.
		        return std::vector<std::string> { "--port", "--write-rows", "rows.h", "--sites", "s", "a", "b", "c",
			        "d" };
		    },
		    2, {}, "", kUsage },
		{ "disasm_without_its_function",
		    [](const fs::path&) {
		        return std::vector<std::string> { "--disasm", "a" };
		    },
		    2, {}, "", kUsage },
		{ "disasm_in_json",
		    [](const fs::path&) {
		        return std::vector<std::string> { "--disasm", "--json", "a", "139670" };
		    },
		    2, {}, "", kUsage },
		{ "disasm_and_port",
		    [](const fs::path&) {
		        return std::vector<std::string> { "--port", "--disasm", "a", "b", "c", "d" };
		    },
		    2, {}, "", kUsage },
		{ "sites_twice",
		    [](const fs::path&) {
		        return std::vector<std::string> { "--port", "--sites", "s", "--sites", "t", "a", "b", "c", "d" };
		    },
		    2, {}, "", kUsage },
	};

	class InspectCases : public testing::TestWithParam<Case>
	{
	};

	TEST_P(InspectCases, ExitCodeOutputAndErrorLine)
	{
		const auto& c = GetParam();
		const auto folder = test_files::folder(VANTREL_SCRATCH_DIR);
		// The row's function writes the files before the tool starts, since its result is an
		// argument of the call.
		const auto run = run_tool(folder, c.files(folder));
		EXPECT_EQ(run.exit_code, c.exit_code);
		EXPECT_EQ(run.err, expand(c.err, folder));
		const auto lines = lines_of(run.out);
		// Each text may stand anywhere within one line, and neither the order nor the number of
		// matches is checked. A row with no texts asserts nothing here and relies on the last line
		// and the error stream.
		for (const auto& wanted : c.lines) {
			const auto text = expand(wanted, folder);
			EXPECT_TRUE(
			    std::ranges::any_of(lines, [&](const auto& line) { return line.find(text) != std::string::npos; }))
			    << "no line with: " << text << "\n"
			    << run.out;
		}
		// A run without output compares as the empty string, so rows that expect only an error
		// also check that nothing was printed to the output.
		EXPECT_EQ(lines.empty() ? "" : lines.back(), expand(c.last, folder)) << run.out;
	}

	INSTANTIATE_TEST_SUITE_P(Inputs, InspectCases, testing::ValuesIn(kCases),
	    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

	TEST(InspectJson, OneDocumentWithTheVerdictAndEverySite)
	{
		const auto folder = test_files::folder(VANTREL_SCRATCH_DIR);
		// 0xC3 replaces the call's opcode at site 6, so one document shows both kinds of site: the
		// first with a target and the sixth with a null one.
		const auto game = changed([](Game& g) { put_byte(g, standin_like::site_rva(6), '\xC3'); });
		auto arguments = install(folder, game, library_bytes(game));
		arguments.insert(arguments.begin(), "--json");
		const auto run = run_tool(folder, arguments);
		EXPECT_EQ(run.exit_code, 1);
		EXPECT_EQ(run.err, "");
		// The document has to stay on one line, so that a reader can take the output's single line
		// as the whole of it.
		EXPECT_EQ(lines_of(run.out).size(), 1u) << run.out;
		EXPECT_TRUE(run.out.starts_with("{\"game\":{\"path\":\"" + folder.string() + "/Starfield.exe\","));
		// JSON gives addresses as decimal numbers. Site 1 has rva 4160 (0x1040), file offset 1088
		// (0x440) and target 4880 (0x1310). The fragments also fix the order of the keys, as they
		// are compared as text.
		for (const auto& part :
		    {
		        "\"product_version\":\"" VANTREL_GAME_VERSION_TEXT
		        "\",\"platform\":\"Steam\",\"platform_rule\":\"steam_api64.dll next to the game\",",
		        "{\"name\":\".text\",\"rva\":4096,\"virtual_size\":1024,\"file_offset\":1024,\"file_size\":1024,"
		        "\"segment\":\"text_exec\"}",
		        "Plugins/"
		        "versionlib-" VANTREL_GAME_VERSION_DASHED ".bin\",\"given\":false,\"found\":true,\"in_plugins_folder\":"
		        "true,\"load_name\":\"versionlib-" VANTREL_GAME_VERSION_DASHED
		        ".bin\",\"format\":2,\"version\":\"" VANTREL_GAME_VERSION_TEXT "\","
		        "\"name\":\"vantrel test\","
		        "\"pointer_size\":8,\"count\":7,\"decodes\":true,\"report\":null,\"ids_in_order\":false,",
		        "{\"number\":1,\"id\":130787,\"offset\":130,\"id_found\":true,\"rva\":4160,\"file_offset\":1088,"
		        "\"bytes\":\"E8 CB 02 00 00\",\"in_code\":true,\"relative_call\":true,\"target_rva\":4880}",
		        "{\"number\":6,\"id\":134326,\"offset\":331,\"id_found\":true,\"rva\":4480,\"file_offset\":1408,"
		        "\"bytes\":\"C3 DB 01 00 00\",\"in_code\":true,\"relative_call\":false,\"target_rva\":null}",
		    }) {
			EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
		}
		EXPECT_TRUE(run.out.ends_with("\"verdict\":{\"exit_code\":1,\"text\":\"" + kStops +
		                              "Patch site 134326+331 does not hold a relative call (found byte 0xC3); the "
		                              "address library does not match this game.\",\"report\":\"Patch site "
		                              "134326+331 does not hold a relative call (found byte 0xC3); the address "
		                              "library does not match this game.\"}}\n"))
		    << run.out;
	}

	TEST(InspectJson, ReportLinesAndQuotesAreEscaped)
	{
		const auto folder = test_files::folder(VANTREL_SCRATCH_DIR);
		// The version holds quotes and the message puts quotes around it, so the JSON must escape
		// four in all.
		const auto game = changed([](Game& g) { g.image.version->product_version = "1.\"10\""; });
		const auto run = run_tool(folder, { "--json", game_only(folder, pe_writer::file_bytes(game.image))[0] });
		EXPECT_EQ(run.exit_code, 2);
		// With --json even bad input gives a document on the output. Its report is null because
		// the plugin has nothing to say about a game that cannot be read.
		EXPECT_EQ(run.out,
		    "{\"verdict\":{\"exit_code\":2,\"text\":\"vantrel-inspect: " + folder.string() +
		        "/Starfield.exe: its ProductVersion \\\"1.\\\"10\\\"\\\" is not a version\",\"report\":null}}\n");

		// Forty bytes go past the version but stop inside the header, so the tool can compare the
		// version and still has to report a header that is too short.
		const auto truncated = library_bytes(standin_like::game());
		auto arguments = given(folder, standin_like::game(), truncated.substr(0, 40));
		arguments.insert(arguments.begin(), "--json");
		const auto cut = run_tool(folder, arguments);
		EXPECT_EQ(cut.exit_code, 1);
		// The start of the plugin's report, which stands both in the library's part and in the
		// verdict's. Its line break must appear as the two characters \n, while the verdict's text
		// is a single line with the reason in brackets.
		const auto report =
		    "\"report\":\"Failed to locate an appropriate address library with the path: " + folder.string() + "/" +
		    kGivenName + "\\nThis means";
		EXPECT_NE(cut.out.find("\"decodes\":false," + report), std::string::npos) << cut.out;
		EXPECT_NE(cut.out.find("\"why\":\"the file is too short: it ends inside its header\""), std::string::npos)
		    << cut.out;
		EXPECT_NE(cut.out.find("\"verdict\":{\"exit_code\":1,\"text\":\"" + kStops +
		                       "Failed to locate an appropriate address library with the path: " + folder.string() +
		                       "/" + kGivenName + " (the file is too short: it ends inside its header)\"," + report),
		    std::string::npos)
		    << cut.out;
	}

	// Well-formed UTF-8 with no control character but the line break, read without the tool's own code.
	bool printable(const std::string& text)
	{
		for (std::size_t at = 0; at < text.size(); ++at) {
			// Without the cast, bytes from 0x80 up would be negative where char is signed and
			// would fall below 0x20.
			const auto byte = static_cast<unsigned char>(text[at]);
			if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
				return false;
			}
			if (byte >= 0x80) {
				// The only character beyond ASCII the files hold is U+00E4.
				if (text.compare(at, 2, "\xC3\xA4") != 0) {
					return false;
				}
				// Skips the second byte of the pair, since the loop's own step passes only the
				// first. A lone 0xC3 at the end of the text fails the comparison above and is
				// refused.
				++at;
			}
		}
		return true;
	}

	TEST(InspectOutput, ALineBreakInThePathShowsAsAnEscapeInTheVerdictTheReportAndTheJson)
	{
		const auto base = test_files::folder(VANTREL_SCRATCH_DIR);
		// The break is in a folder's name, so it gets into the path of the library that is not
		// found, and from there into the verdict, the report and the JSON.
		const auto folder = base / "new\nline";
		const auto files = install(folder, standin_like::game(), "", "elsewhere.bin");
		// The line break shows as the four characters \x0A. Left raw, it would split the verdict,
		// which has to be the output's last line.
		const auto shown = base.string() + "/new\\x0Aline/" + kSteamName;
		const auto text = run_tool(folder, files);
		EXPECT_EQ(text.exit_code, 1);
		const auto lines = lines_of(text.out);
		EXPECT_EQ(lines.back(), kStops + "Failed to find address library file: " + shown) << text.out;
		EXPECT_TRUE(std::ranges::any_of(lines, [&](const auto& line) {
			return line == "  " + shown;  // the report's second line
		})) << text.out;

		auto arguments = files;
		arguments.insert(arguments.begin(), "--json");
		const auto json = run_tool(folder, arguments);
		EXPECT_EQ(lines_of(json.out).size(), 1u) << json.out;
		// The escape is made first and then written as a JSON string, which doubles its backslash.
		// Decoding the JSON therefore gives the same \x0A that the text output shows.
		EXPECT_NE(json.out.find("\"text\":\"" + kStops + "Failed to find address library file: " + base.string() +
		                        "/new\\\\x0Aline/"),
		    std::string::npos)
		    << json.out;
	}

	TEST(InspectOutput, BytesThatAreNotUtf8AndControlCharactersShowAsEscapes)
	{
		const auto folder = test_files::folder(VANTREL_SCRATCH_DIR);
		// Seven bytes, within the eight that a PE section name can hold: one that is not UTF-8, an
		// escape character with text after it, and a line break.
		const auto game = changed([](Game& g) { g.image.sections[1].name = ".\xFF\x1B[2J\n"; });
		addrlib_writer::Header header;
		// Mixes a letter that must stay as it is (C3 A4) with things that must be escaped: C2 9B,
		// which is well-formed UTF-8 but a control character, a byte that is not UTF-8, the delete
		// character and a carriage return.
		header.name = "\xC3\xA4\xC2\x9B\xFE\x7F\r";
		// The name lies in the plugins' folder but is not the one the plugin loads. The verdict
		// therefore quotes it, which puts the odd bytes into the last line as well.
		const auto files = given(folder, game, library_bytes(game, header), std::string { kPlugins } + "lib\xFF\t.bin");
		// Local to this test; inside it, this hides the Case of the table above.
		struct Case
		{
			std::vector<std::string> arguments;
			std::vector<std::string> parts;
		};
		// The same files are run twice, as text and as JSON. The text shows an escape with one
		// backslash and the JSON with two, so the expected parts have to be written separately.
		const Case cases[] = {
			{ files,
			    { "\n    .\\xFF\\x1B[2J\\x0A  rva 0x00002000", "name \"\xC3\xA4\\xC2\\x9B\\xFE\\x7F\\x0D\", pointer",
			        "library: " + folder.string() + "/" + kPlugins + "lib\\xFF\\x09.bin\n",
			        "versionlib-" VANTREL_GAME_VERSION_DASHED ".bin, not lib\\xFF\\x09.bin\n" } },
			{ { "--json", files[0], files[1] },
			    { "{\"name\":\".\\\\xFF\\\\x1B[2J\\\\x0A\",\"rva\":8192,",
			        "\"name\":\"\xC3\xA4\\\\xC2\\\\x9B\\\\xFE\\\\x7F\\\\x0D\",",
			        "\"path\":\"" + folder.string() + "/" + kPlugins + "lib\\\\xFF\\\\x09.bin\"," } },
		};
		for (const auto& test : cases) {
			// The first argument is the game's path in one run and --json in the other, which
			// tells the two apart in a failure.
			SCOPED_TRACE(test.arguments.front());
			const auto run = run_tool(folder, test.arguments);
			EXPECT_EQ(run.exit_code, 1) << run.out << run.err;  // not the name the plugin loads
			EXPECT_TRUE(printable(run.out)) << run.out;
			for (const auto& part : test.parts) {
				EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
			}
		}
	}
}
