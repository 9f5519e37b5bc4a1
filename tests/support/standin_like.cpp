#include "tests/support/standin_like.h"

#include "Plugin/shared/call_sites.h"

#include <cstring>

namespace standin_like
{
	namespace
	{
		constexpr std::uint32_t kCodeRva = pe_writer::section_rva(0);
	}

	std::uint32_t site_rva(int number)
	{
		return kCodeRva + 0x40 * static_cast<std::uint32_t>(number);
	}
	std::uint32_t target_rva(int number)
	{
		return kCodeRva + 0x300 + 0x10 * static_cast<std::uint32_t>(number);
	}

	Game game()
	{
		std::string code(0x400, '\xCC');
		Game game;
		for (int n = 1; n <= static_cast<int>(kMadeForRow.sites.size()); ++n) {
			const auto at = site_rva(n) - kCodeRva;
			const auto displacement = static_cast<std::int32_t>(target_rva(n) - (site_rva(n) + 5));
			code[at] = '\xE8';
			std::memcpy(code.data() + at + 1, &displacement, sizeof displacement);
			const auto& site = kMadeForRow.sites[static_cast<std::size_t>(n - 1)];
			game.entries.push_back({ site.id, site_rva(n) - site.offset });
		}
		game.image.sections = {
			{ ".text", pe_writer::kCode, code },
			{ ".data", pe_writer::kData, std::string(0x200, '\0') },
		};
		game.image.version = pe_writer::VersionResource { VANTREL_GAME_VERSION_TEXT };
		return game;
	}
}
