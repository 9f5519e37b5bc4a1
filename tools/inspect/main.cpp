// vantrel-inspect [--json] GAME.exe [LIBRARY.bin]: will this game and this
// address library work with the plugin? Reads both files, never runs the game.
// Exit code 0: every site can be patched; 1: the plugin would stop, and the
// last line says why; 2: an input could not be read, and the error stream says
// which and why in one line.
#include "tools/inspect/inspection.h"
#include "tools/inspect/output.h"
#include "tools/inspect/shown_text.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace
{
	constexpr std::string_view kUsage = "usage: vantrel-inspect [--json] GAME.exe [LIBRARY.bin]";

	void print(std::FILE* stream, std::string_view text)
	{
		std::fwrite(text.data(), 1, text.size(), stream);
	}

	template <class Char>
	bool is(std::basic_string_view<Char> argument, std::string_view option)
	{
		return std::equal(argument.begin(), argument.end(), option.begin(), option.end(),
		    [](Char a, char b) { return a == static_cast<Char>(b); });
	}

	template <class Char>
	int run(int argc, Char** argv)
	{
		bool json = false;
		std::vector<std::filesystem::path> files;
		for (int i = 1; i < argc; ++i) {
			const std::basic_string_view<Char> argument { argv[i] };
			if (is(argument, "--json")) {
				json = true;
			} else if (argument.starts_with(static_cast<Char>('-')) || files.size() == 2) {
				print(stderr, std::string { kUsage } + '\n');
				return 2;
			} else {
				files.emplace_back(argument);
			}
		}
		if (files.empty()) {
			print(stderr, std::string { kUsage } + '\n');
			return 2;
		}
		const auto library = files.size() == 2 ? std::optional { files[1] } : std::nullopt;
		const auto inspection = inspect::inspect(files[0], library);
		print(stdout, json ? inspect::json_output(inspection) : inspect::text_output(inspection));
		if (inspection.verdict.kind == inspect::Verdict::Kind::bad_input) {
			print(stderr, inspect::shown(inspection.verdict.line) + '\n');
		}
		return inspect::exit_code(inspection.verdict);
	}

	template <class Char>
	int guarded(int argc, Char** argv)
	{
		try {
			return run(argc, argv);
		} catch (const std::exception& error) {
			print(stderr, "vantrel-inspect: " + inspect::shown(error.what()) + '\n');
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
