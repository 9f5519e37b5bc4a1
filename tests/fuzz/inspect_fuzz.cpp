// Fuzz target for the inspector's readers of game files: any file is either
// refused in one line or inspected against a good address library, with every
// site's bytes read only where the file's sections hold them. Both outputs
// are UTF-8 with no control character but the text's line breaks.
#include "support/utf8.h"
#include "tests/support/standin_like.h"
#include "tools/inspect/inspection.h"
#include "tools/inspect/output.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unistd.h>

namespace
{
	namespace fs = std::filesystem;

	void require(bool condition)
	{
		if (!condition) {
			std::abort();
		}
	}

	fs::path scratch_file(const char* name)
	{
		const fs::path folder { VANTREL_SCRATCH_DIR };
		fs::create_directories(folder);
		return folder / (std::string { "vantrel-inspect-fuzz-" } + std::to_string(getpid()) + "-" + name);
	}

	void write(const fs::path& path, std::string_view bytes)
	{
		std::ofstream { path, std::ios::binary | std::ios::trunc }.write(
		    bytes.data(), static_cast<std::streamsize>(bytes.size()));
	}

	// Well-formed UTF-8 whose only control character is the line break.
	bool printable(std::string_view text)
	{
		for (std::size_t at = 0; at < text.size();) {
			const auto length = utf8_length(text.substr(at));
			const auto lead = static_cast<unsigned char>(text[at]);
			if (!length || (lead < 0x20 && lead != '\n') || lead == 0x7F ||
			    (lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0)) {
				return false;
			}
			at += *length;
		}
		return true;
	}

	// The library that puts the seven sites where a stand-in-like game has them.
	const fs::path& library()
	{
		static const auto path = [] {
			auto path = scratch_file("library.bin");
			write(path, addrlib_writer::file_bytes({}, standin_like::game().entries));
			return path;
		}();
		return path;
	}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	static const auto path = scratch_file("game.exe");
	write(path, { reinterpret_cast<const char*>(data), size });
	const auto inspection = inspect::inspect(path, library(), std::nullopt);
	const auto& verdict = inspection.verdict;
	require(verdict.line.find('\n') == std::string::npos);
	require(inspection.game.read == (verdict.kind != inspect::Verdict::Kind::bad_input));
	for (const auto& site : inspection.sites) {
		require(!site.in_code || site.bytes);
		require(!site.file_offset || *site.file_offset < size);
		require(site.report.has_value() == !(site.relative_call && site.target_in_code));
	}
	const auto json = inspect::json_output(inspection);
	require(printable(inspect::text_output(inspection)) && printable(json));
	require(json.find('\n') == json.size() - 1);
	return 0;
}
