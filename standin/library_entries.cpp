/*
 * Turns the game's sites and callees into pairs of id and offset, and prints them or writes them
 * as an address library file.
 */
#include "standin/library_entries.h"

#include "standin/function_parts.h"
#include "standin/game.h"
#include "standin/game_version.h"
#include "tools/shared/address_library_writer.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace library_entries
{
	namespace
	{
		std::vector<addrlib_writer::Entry> entries()
		{
			const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
			const auto entry = [base](std::uint64_t id, const void* function) {
				// Offsets count from the image base, so they hold wherever it is loaded:
				// 0x140001000 in an image at 0x140000000 becomes 0x1000.
				return addrlib_writer::Entry { id, reinterpret_cast<std::uintptr_t>(function) - base };
			};
			std::vector<addrlib_writer::Entry> entries;
			for (int n = 1; n <= game::kSites; ++n) {
				entries.push_back(entry(game::site(n).id, game::site(n).function));
			}
			for (const auto& callee : game::callees()) {
				entries.push_back(entry(callee.id, callee.function));
			}
			return entries;
		}
	}

	void print()
	{
		for (const auto& entry : entries()) {
			std::printf("%llu %llu\n", static_cast<unsigned long long>(entry.id),
			    static_cast<unsigned long long>(entry.offset));
		}
	}

	int write_file(const std::wstring& path)
	{
		// Checked before the file is opened, so a fault leaves an existing file untouched.
		if (const auto fault = function_parts::fault(); !fault.empty()) {
			std::fprintf(stderr, "%s\n", fault.c_str());
			return 5;
		}
		addrlib_writer::Header header;
		header.version = { STANDIN_GAME_VERSION_PARTS };
		const auto bytes = addrlib_writer::file_bytes(header, entries());
		std::ofstream file { std::filesystem::path { path }, std::ios::binary | std::ios::trunc };
		file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
		// A failed open also ends here with 4, since the write then does nothing.
		return file.good() ? 0 : 4;
	}
}
