#include "tests/inspect/standin_like.h"

#include "Plugin/src/call_sites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace standin_like
{
	namespace
	{
		constexpr std::uint32_t kCodeRva = pe_writer::section_rva(0);
		constexpr std::uint32_t kCodeFileOffset = 0x400;  // the headers take the first 0x400 bytes
	}

	std::uint32_t site_rva(int number)
	{
		return kCodeRva + 0x40 * static_cast<std::uint32_t>(number);
	}
	std::uint32_t target_rva(int number)
	{
		return kCodeRva + 0x300 + 0x10 * static_cast<std::uint32_t>(number);
	}
	std::uint32_t file_offset(std::uint32_t rva)
	{
		return kCodeFileOffset + rva - kCodeRva;
	}

	Game game()
	{
		std::string code(0x400, '\xCC');
		Game game;
		for (int n = 1; n <= static_cast<int>(kCallSites.size()); ++n) {
			const auto at = site_rva(n) - kCodeRva;
			const auto displacement = static_cast<std::int32_t>(target_rva(n) - (site_rva(n) + 5));
			code[at] = '\xE8';
			std::memcpy(code.data() + at + 1, &displacement, sizeof displacement);
			const auto& site = kCallSites[static_cast<std::size_t>(n - 1)];
			game.entries.push_back({ site.id, site_rva(n) - site.offset });
		}
		game.image.sections = {
			{ ".text", pe_writer::kCode, code },
			{ ".data", pe_writer::kData, std::string(0x200, '\0') },
		};
		game.image.version = pe_writer::VersionResource { "1.10.31.0" };
		return game;
	}

	std::filesystem::path folder()
	{
		const auto info = testing::UnitTest::GetInstance()->current_test_info();
		auto name = std::string { info->test_suite_name() } + "." + info->name();
		std::ranges::replace(name, '/', '_');
		const auto path = std::filesystem::temp_directory_path() / "vantrel-inspect-tests" / name;
		std::filesystem::remove_all(path);
		std::filesystem::create_directories(path);
		return path;
	}

	void write(const std::filesystem::path& path, const std::string& bytes)
	{
		std::filesystem::create_directories(path.parent_path());
		std::ofstream file { path, std::ios::binary | std::ios::trunc };
		file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
	}
}
