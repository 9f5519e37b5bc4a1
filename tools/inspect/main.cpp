// vantrel-inspect [--json] GAME.exe [LIBRARY.bin]: will this game and this
// address library work with the plugin? Reads both files, never runs the game.
// Exit code 0: every site can be patched; 1: the plugin would stop, and the
// last line says why; 2: an input could not be read, and the error stream says
// which and why in one line.
// vantrel-inspect --port [--json] [--platform P] [--sites FILE | --write-rows FILE] OLD.exe OLD.bin NEW.exe NEW.bin:
// the call sites of OLD's row, or those FILE lists, found in NEW, and NEW's row
// when they are a row's. Exit code 0: all found; 1: not all, or OLD has no row;
// 2: an input could not be read, as above.
// vantrel-inspect --disasm [--platform P] GAME.exe ID|0xRVA [LIBRARY.bin]: that
// function's parts as the porter reads them. Exit code 0: listed; 1: its code
// does not read along its paths, and the last line says why; 2: as above.
// vantrel-inspect --version | --help: what it is, and how to run it. An unknown
// option, or arguments of no mode, give the usage and exit code 2.
#include "Plugin/shared/call_sites.h"
#include "Plugin/shared/plugin_info.h"
#include "tools/inspect/inspection.h"
#include "tools/inspect/output.h"
#include "tools/shared/shown_text.h"
#ifndef _WIN32
#include "tools/port/disassembly.h"
#include "tools/port/port.h"
#include "tools/port/port_output.h"
#endif

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace
{
	// The name the error lines start with.
	constexpr std::string_view kProgram = "vantrel-inspect";

	constexpr std::string_view kUsage =
	    "usage: vantrel-inspect [--json] [--platform steam|store] GAME.exe [LIBRARY.bin]\n"
	    "       vantrel-inspect --port [--json] [--platform steam|store] [--sites FILE | --write-rows FILE]\n"
	    "                       OLD.exe OLD.bin NEW.exe NEW.bin\n"
	    "       vantrel-inspect --disasm [--platform steam|store] GAME.exe ID|0xRVA [LIBRARY.bin]\n"
	    "       vantrel-inspect --version | --help\n";

	constexpr std::string_view kHelp =
	    "Reads a game's executable and address libraries as files; never runs the game.\n"
	    "GAME.exe [LIBRARY.bin]: can Vantrel patch the game with that library, or with the one it\n"
	    "  would load (Data/SFSE/Plugins beside the game)? Exit 0: it can; 1: it would stop, and the\n"
	    "  last line says why; 2: a file does not read, and the error stream says which.\n"
	    "--port: the call sites of OLD's row in kCallSites, or those FILE lists (one ID+OFFSET a line),\n"
	    "  found again in NEW, and NEW's row. Exit 0: all found; 1: not all, or OLD has no row; 2: as\n"
	    "  above. Native build only: the Windows build has no x86-64 decoder.\n"
	    "--write-rows FILE: takes OLD's row from kCallSites in FILE (Plugin/shared/call_sites.h), and\n"
	    "  puts NEW's row there in place of the one for its version and platform, or beside it.\n"
	    "--disasm: the function of that id or at that RVA as the porter reads it, part by part, in\n"
	    "  Intel syntax, call targets named by their ids from LIBRARY or the one the plugin loads.\n"
	    "  Exit 0: listed; 1: it cannot be read along its paths, and the last line says why; 2: as\n"
	    "  above. Native build only, as --port.\n"
	    "--json: one JSON document in place of the text.\n"
	    "--platform: the game's platform (for --port, both games'), in place of the plugin's rule: Steam\n"
	    "  when steam_api64.dll lies beside the game, else Microsoft Store.\n"
	    "--version: Vantrel's version and the game version it is made for.\n";

	void print(std::FILE* stream, std::string_view text)
	{
		std::fwrite(text.data(), 1, text.size(), stream);
	}

	// An argument as UTF-8, as the output shows it.
	template <class Char>
	std::string argument_text(std::basic_string_view<Char> argument)
	{
		const auto text = std::filesystem::path { argument }.u8string();
		return tools::shown({ reinterpret_cast<const char*>(text.data()), text.size() });
	}

	int usage_error(std::string_view why = {})
	{
		print(stderr, std::string { why } + std::string { kUsage });
		return 2;
	}

	template <class Char>
	bool is(std::basic_string_view<Char> argument, std::string_view option)
	{
		return std::equal(argument.begin(), argument.end(), option.begin(), option.end(),
		    [](Char a, char b) { return a == static_cast<Char>(b); });
	}

	enum class Mode
	{
		inspect,
		port,
		disasm,
	};

	struct Options
	{
		Mode mode = Mode::inspect;
		bool json = false;
		std::optional<REL::database::Platform> platform;
		std::optional<std::filesystem::path> sites;
		std::optional<std::filesystem::path> write_rows;
		std::vector<std::filesystem::path> files;
	};

#ifdef _WIN32
	// Debian has no Windows build of the x86-64 decoder that the porter needs.
	int run_port(const Options&)
	{
		print(stderr, "vantrel-inspect: --port is in the native build only, which has the x86-64 decoder\n");
		return 2;
	}

	int run_disasm(const Options&)
	{
		print(stderr, "vantrel-inspect: --disasm is in the native build only, which has the x86-64 decoder\n");
		return 2;
	}
#else
	int port_exit_code(port::Outcome outcome)
	{
		switch (outcome) {
		case port::Outcome::found: return 0;
		case port::Outcome::no_row:
		case port::Outcome::incomplete: return 1;
		case port::Outcome::unread: break;
		}
		return 2;
	}

	int run_port(const Options& options)
	{
		const auto& files = options.files;
		const auto found = port::port_files(
		    { files[0], files[1], files[2], files[3], options.sites, options.platform, options.write_rows },
		    kCallSites);
		const auto code = port_exit_code(found.outcome);
		const auto verdict =
		    found.error ? std::string { kProgram } + ": " + found.error->message : port::verdict_text(found);
		print(stdout, options.json ? port::port_json(found, code, verdict) : port::port_text(found));
		if (found.error) {
			print(stderr, tools::shown(verdict) + '\n');
		}
		return code;
	}

	int run_disasm(const Options& options)
	{
		const auto& files = options.files;
		const auto function = files[1].u8string();
		const auto listing = port::disasm_files({ files[0], { function.begin(), function.end() },
		    files.size() == 3 ? std::optional { files[2] } : std::nullopt, options.platform });
		if (!listing) {
			print(stderr, fmt::format("{}: {}\n", kProgram, listing.error().message));
			return 2;
		}
		print(stdout, listing->text);
		return listing->listed ? 0 : 1;
	}
#endif

	template <class Char>
	int run(int argc, Char** argv)
	{
		Options options;
		auto& files = options.files;
		for (int i = 1; i < argc; ++i) {
			const std::basic_string_view<Char> argument { argv[i] };
			if (is(argument, "--json")) {
				options.json = true;
			} else if (is(argument, "--port") || is(argument, "--disasm")) {
				const auto mode = is(argument, "--port") ? Mode::port : Mode::disasm;
				if (options.mode != Mode::inspect && options.mode != mode) {
					return usage_error();
				}
				options.mode = mode;
			} else if (is(argument, "--sites")) {
				if (i + 1 == argc || options.sites) {
					return usage_error();
				}
				options.sites.emplace(argv[++i]);
			} else if (is(argument, "--write-rows")) {
				if (i + 1 == argc || options.write_rows) {
					return usage_error();
				}
				options.write_rows.emplace(argv[++i]);
			} else if (is(argument, "--platform")) {
				if (i + 1 == argc || options.platform) {
					return usage_error();
				}
				const auto word = argument_text(std::basic_string_view<Char> { argv[++i] });
				options.platform = tools::platform_of_word(word);
				if (!options.platform) {
					return usage_error(
					    fmt::format("vantrel-inspect: --platform takes steam or store, not '{}'\n", word));
				}
			} else if (is(argument, "--help")) {
				print(stdout, std::string { kUsage } + '\n' + std::string { kHelp });
				return 0;
			} else if (is(argument, "--version")) {
				print(stdout, fmt::format("vantrel-inspect from {} {}, made for game version {}\n", Plugin::kName,
				                  Plugin::kRelease, kMadeForGame.string(".")));
				return 0;
			} else if (argument.starts_with(static_cast<Char>('-'))) {
				return usage_error(fmt::format("vantrel-inspect: unknown option '{}'\n", argument_text(argument)));
			} else if (files.size() == 4) {
				return usage_error();
			} else {
				files.emplace_back(argument);
			}
		}
		const bool listed = options.sites || options.write_rows;
		const bool fits = options.mode == Mode::port ? files.size() == 4 && !(options.sites && options.write_rows)
		                  : options.mode == Mode::disasm
		                      ? files.size() >= 2 && files.size() <= 3 && !listed && !options.json
		                      : !files.empty() && files.size() <= 2 && !listed;
		if (!fits) {
			return usage_error();
		}
		if (options.mode == Mode::port) {
			return run_port(options);
		}
		if (options.mode == Mode::disasm) {
			return run_disasm(options);
		}
		const auto library = files.size() == 2 ? std::optional { files[1] } : std::nullopt;
		const auto inspection = inspect::inspect(files[0], library, options.platform);
		print(stdout, options.json ? inspect::json_output(inspection) : inspect::text_output(inspection));
		if (inspection.verdict.kind == inspect::Verdict::Kind::bad_input) {
			print(stderr, tools::shown(inspection.verdict.line) + '\n');
		}
		return inspect::exit_code(inspection.verdict);
	}

	template <class Char>
	int guarded(int argc, Char** argv)
	{
		try {
			return run(argc, argv);
		} catch (const std::exception& error) {
			print(stderr, "vantrel-inspect: " + tools::shown(error.what()) + '\n');
			return 2;
		}
	}
}

#ifdef _WIN32
// Wide arguments, so that any path reaches the file functions intact.
int wmain(int argc, wchar_t** argv)
{
	return guarded(argc, argv);
}
#else
int main(int argc, char** argv)
{
	return guarded(argc, argv);
}
#endif
