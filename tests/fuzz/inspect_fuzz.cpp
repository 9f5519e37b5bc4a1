// Fuzz target for the inspector's readers of game files: any file is either
// refused in one line or inspected against a good address library, with every
// site's bytes read only where the file's sections hold them.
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
	const auto inspection = inspect::inspect(path, library());
	const auto& verdict = inspection.verdict;
	require(verdict.line.find('\n') == std::string::npos);
	require(inspection.game.read == (verdict.kind != inspect::Verdict::Kind::bad_input));
	for (const auto& site : inspection.sites) {
		require(!site.in_code || site.bytes);
		require(!site.file_offset || *site.file_offset < size);
		require(site.report.has_value() == !site.relative_call);
	}
	require(inspect::text_output(inspection).size() + inspect::json_output(inspection).size() > 0);
	return 0;
}
