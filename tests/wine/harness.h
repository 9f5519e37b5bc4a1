#pragma once
// Runs the real plugin inside the stand-in game, each test in a fresh install
// folder of its own, and reads back what the stand-in and the plugin wrote.
#include "REL/version.h"
#include "standin/next_game_version.h"
#include "tests/support/test_files.h"

#include <windows.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace harness
{
	namespace fs = std::filesystem;

	// The folder of the build's Windows programs: the plugin, the stand-in and this test.
	fs::path bin_dir();
	fs::path documents();  // empty while the shell cannot give it
	fs::path my_games();   // Documents\My Games\Starfield
	fs::path log_file();   // Documents\My Games\Starfield\SFSE\Logs\Vantrel.log

	// Whole files, read and written as every test does.
	using test_files::read_file;
	using test_files::write_file;

	struct MessageBoxSeen
	{
		std::string caption;
		std::string body;
		std::string answer;
	};

	// A record of the plugin's log, without its time and source; a message of several lines keeps its line feeds.
	struct LogLine
	{
		std::string level;
		std::string message;
	};

	struct Run
	{
		DWORD exit_code = 0;
		std::vector<std::string> transcript;  // lines as written, values unescaped
		std::vector<MessageBoxSeen> boxes;
		std::string log;  // the log file after the run, empty if none

		bool has(std::string_view line) const;
		// The rest of the first line that starts with the prefix; empty if there is none.
		std::string after(std::string_view prefix) const;
		std::vector<std::string> starting(std::string_view prefix) const;
		// The transcript's lines that start with any of the prefixes, in order.
		std::vector<std::string> starting(std::initializer_list<std::string_view> prefixes) const;
		// The folders the stand-in built its paths below, from its "game: install=… my-games=…" line.
		std::string install_root() const;
		std::string my_games_root() const;
		std::vector<LogLine> log_lines() const;
	};

	struct Game
	{
		// A fresh install folder named after the running test, with the stand-in,
		// steam_api64.dll, and the plugin and its address library (Steam name) in
		// Data\SFSE\Plugins. Also clears Documents\My Games, so each test starts
		// without a log or a Data folder (made while the Documents folder is available).
		Game();
		explicit Game(const fs::path& root);

		fs::path root;
		fs::path plugins() const { return root / "Data" / "SFSE" / "Plugins"; }

		// exe is relative to the install folder, or a full path anywhere; the install
		// folder is the current directory.
		Run run(const std::vector<std::wstring>& args = {}, const std::wstring& exe = L"Starfield.exe") const;

		// The correct address library for the stand-in's sites, under its Steam name; returns its path.
		fs::path write_address_library() const;
		// The address library that the stand-in program exe writes for its own sites
		// and version, under that version's Steam name in plugins(); returns its path.
		fs::path write_own_library(const std::wstring& exe, const REL::Version& version) const;
		// Where that library goes: the made-for game's Steam name in plugins().
		fs::path library() const;

		// A folder beside the install folder, emptied. Run with --cd= it, the plugin
		// takes it for the install folder, one without a Data folder, while the host
		// finds its own files in root.
		fs::path folder_without_data() const;
	};

	// The stand-in as its next game version (StarfieldNext.exe), whose sites lie
	// elsewhere: the same install, its own address library in place of the made-for one's.
	struct NextGame : Game
	{
		NextGame();
		static constexpr REL::Version kVersion { STANDIN_NEXT_GAME_VERSION_PARTS };
		fs::path library() const;
		Run run(const std::vector<std::wstring>& args = {}) const;
	};
}
