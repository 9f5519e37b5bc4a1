#include "tests/wine/harness.h"

#include "Plugin/shared/call_sites.h"
#include "REL/address_library.h"
#include "tests/wine/long_path_process.h"
#include "tests/wine/process_start.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

namespace harness
{
	namespace
	{
		// Undoes the transcript's escapes: \n and \r become control characters, and a backslash
		// before another character yields that character, so \\n is read as a backslash and the
		// letter n. A lone backslash at the end is kept.
		std::string unescape(std::string_view text)
		{
			std::string out;
			for (std::size_t i = 0; i < text.size(); ++i) {
				if (text[i] == '\\' && i + 1 < text.size()) {
					const char next = text[++i];
					out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
				} else {
					out += text[i];
				}
			}
			return out;
		}

		std::wstring quote(const std::wstring& arg)
		{
			return arg.find_first_of(L" \t\"") == std::wstring::npos ? arg : L"\"" + arg + L"\"";
		}

		HANDLE start(const fs::path& program, std::wstring command, const fs::path& directory)
		{
			// MAX_PATH, 260, counts the terminating null, so 259 characters is the longest program
			// path that takes the ordinary start.
			if (program.native().size() >= MAX_PATH) {
				return start_long_path_process(program, command, directory);
			}
			return start_process(program, std::move(command), directory, false);
		}
	}

	fs::path bin_dir()
	{
		wchar_t path[MAX_PATH] {};
		GetModuleFileNameW(nullptr, path, MAX_PATH);
		return fs::path { path }.parent_path();
	}

	fs::path documents()
	{
		PWSTR text = nullptr;
		const bool found = SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &text) == S_OK;
		fs::path path = found ? fs::path { text } : fs::path {};
		// The shell wants the buffer freed even when the lookup fails; CoTaskMemFree accepts null.
		CoTaskMemFree(text);
		return path;
	}

	// With no Documents folder this is a relative path, and so is the log file's.
	fs::path my_games()
	{
		return documents() / "My Games" / "Starfield";
	}

	fs::path log_file()
	{
		return my_games() / "SFSE" / "Logs" / "Vantrel.log";
	}

	std::vector<LogLine> Run::log_lines() const
	{
		std::vector<LogLine> lines;
		std::istringstream in { log };
		// "[time][level](source:line) message"; a message of several lines goes on without that head.
		static const std::regex head { R"(^\[[^\]]*\]\[([a-z]+)\]\([^)]*\) )" };
		for (std::string line; std::getline(in, line);) {
			// The log ends its lines in CR LF, and getline takes off just the LF.
			if (line.ends_with('\r')) {
				line.pop_back();
			}
			std::smatch parts;
			if (std::regex_search(line, parts, head)) {
				lines.push_back({ parts[1].str(), parts.suffix().str() });
			} else if (!lines.empty()) {
				// A line without a head belongs to the record above, so the line feed that getline
				// took is put back.
				lines.back().message += "\n" + line;
			} else {
				ADD_FAILURE() << "the log begins without a record's head: " << line;
			}
		}
		return lines;
	}

	bool Run::has(std::string_view line) const
	{
		return std::ranges::find(transcript, line) != transcript.end();
	}

	std::string Run::install_root() const
	{
		const auto game = after("game: install=");
		return game.substr(0, game.find(" my-games="));
	}

	std::string Run::my_games_root() const
	{
		const auto game = after("game: install=");
		// 10 is the length of " my-games=", so the folder starts right after it.
		return game.substr(game.find(" my-games=") + 10);
	}

	std::string Run::after(std::string_view prefix) const
	{
		for (const auto& line : transcript) {
			if (line.starts_with(prefix)) {
				return line.substr(prefix.size());
			}
		}
		return {};
	}

	std::vector<std::string> Run::starting(std::string_view prefix) const
	{
		// The braces choose the initializer_list overload; a plain prefix would make this function
		// call itself.
		return starting({ prefix });
	}

	std::vector<std::string> Run::starting(std::initializer_list<std::string_view> prefixes) const
	{
		std::vector<std::string> lines;
		for (const auto& line : transcript) {
			if (std::ranges::any_of(prefixes, [&](std::string_view prefix) { return line.starts_with(prefix); })) {
				lines.push_back(line);
			}
		}
		return lines;
	}

	Game::Game() : Game(bin_dir().parent_path() / "wine-games" / test_files::test_name()) {}

	Game::Game(const fs::path& a_root) : root(a_root)
	{
		// Emptied rather than removed: the root may be a drive's root, which lists
		// as "not found" while it is empty.
		std::error_code empty_root;
		for (const auto& entry : fs::directory_iterator { root, empty_root }) {
			fs::remove_all(entry.path());
		}
		fs::remove_all(documents() / "My Games");
		fs::create_directories(plugins());
		for (const auto* file : { L"Starfield.exe", L"StarfieldNoVersion.exe", L"StarfieldOldVersion.exe",
		         L"StarfieldNext.exe", L"steam_api64.dll" }) {
			fs::copy_file(bin_dir() / file, root / file);
		}
		fs::copy_file(bin_dir() / "Vantrel.dll", plugins() / "Vantrel.dll");
		// Comes last: the first call for a program runs it from the install folder, and the file
		// goes into plugins().
		write_address_library();
	}

	Run Game::run(const std::vector<std::wstring>& args, const std::wstring& exe) const
	{
		const auto program = root / exe;
		std::wstring command = quote(program.wstring());
		for (const auto& arg : args) {
			command += L" " + quote(arg);
		}
		Run run;
		const HANDLE process = start(program, command, root);
		if (!process) {
			ADD_FAILURE() << "cannot start " << program << ": error 0x" << std::hex << GetLastError();
			return run;
		}
		if (WaitForSingleObject(process, 60000) != WAIT_OBJECT_0) {
			TerminateProcess(process, 0xDEAD);
			// TerminateProcess returns before the process is gone; the exit code and the files are
			// read after this second wait.
			WaitForSingleObject(process, INFINITE);
			ADD_FAILURE() << "the stand-in did not end within 60 s";
		}
		GetExitCodeProcess(process, &run.exit_code);
		CloseHandle(process);

		std::istringstream lines { read_file(root / "standin-transcript.txt") };
		for (std::string line; std::getline(lines, line);) {
			run.transcript.push_back(unescape(line));
		}
		// A box takes three transcript lines in a row, caption, body and answer, whose prefixes
		// are 13, 10 and 12 characters long. A caption without two lines after it makes no box.
		for (std::size_t i = 0; i + 2 < run.transcript.size(); ++i) {
			const auto& line = run.transcript[i];
			if (line.starts_with("box caption: ")) {
				run.boxes.push_back(
				    { line.substr(13), run.transcript[i + 1].substr(10), run.transcript[i + 2].substr(12) });
			}
		}
		// Without a Documents folder the log path is relative to the install folder.
		run.log = read_file(root / log_file());
		return run;
	}

	fs::path Game::write_address_library() const
	{
		return write_own_library(L"Starfield.exe", kMadeForGame);
	}

	fs::path Game::write_own_library(const std::wstring& exe, const REL::Version& version) const
	{
		// A program's sites lie at the same offsets in every copy: ask it once.
		static std::map<std::wstring, std::string> written;
		const auto path = plugins() / REL::database::library_file_name(version, REL::database::Platform::steam);
		// The cache is keyed by program alone, so a program must be asked for with the same
		// version each time. While its bytes are empty, the next call runs the program again.
		auto& bytes = written[exe];
		if (bytes.empty()) {
			const auto run_once = run({ L"--write-addrlib=" + path.wstring() }, exe);
			EXPECT_EQ(run_once.exit_code, 0u) << "the stand-in could not write " << path;
			bytes = read_file(path);
		} else {
			write_file(path, bytes);
		}
		return path;
	}

	fs::path Game::library() const
	{
		return plugins() / REL::database::library_file_name(kMadeForGame, REL::database::Platform::steam);
	}

	fs::path Game::folder_without_data() const
	{
		const fs::path folder = root.native() + L" (no Data)";
		fs::remove_all(folder);
		fs::create_directories(folder);
		return folder;
	}

	NextGame::NextGame()
	{
		// Game's constructor has already written the made-for library. The qualified call is
		// needed to name it, as NextGame::library() hides the base's.
		fs::remove(Game::library());
		write_own_library(L"StarfieldNext.exe", kVersion);
	}

	fs::path NextGame::library() const
	{
		return plugins() / REL::database::library_file_name(kVersion, REL::database::Platform::steam);
	}

	// Hides Game::run rather than overriding it, so a call through a Game reference starts
	// Starfield.exe by default.
	Run NextGame::run(const std::vector<std::wstring>& args) const
	{
		return Game::run(args, L"StarfieldNext.exe");
	}
}
