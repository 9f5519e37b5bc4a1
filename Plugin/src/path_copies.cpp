#include "Plugin/src/path_copies.h"

#include "Plugin/src/bounded_copy.h"
#include "Plugin/src/game_root.h"
#include "support/text.h"

#include <cerrno>
#include <filesystem>

namespace
{
	// The game root joined with a relative path, with backslashes only, in
	// the code page the game's narrow file functions use.
	std::string game_path(const wchar_t* relative)
	{
		auto path = std::filesystem::path { file_text_to_wide(GameRootPath()).value_or(std::wstring {}) };
		if (*relative) {
			path /= relative;
		}
		return wide_to_file_text(path.make_preferred().native()).value_or(std::string {});
	}
}

void CopyMotdMediaPath(char* destination) noexcept
{
	try {
		copy_bounded(destination, 260, game_path(L"Data/Textures/MOTD_Media/"));
	} catch (...) {
		copy_bounded(destination, 260, {});
	}
}

int CopyGameRootPath(char* destination, std::uint64_t size) noexcept
{
	try {
		return copy_bounded(destination, size, game_path(L""));
	} catch (...) {
		copy_bounded(destination, size, {});
		return ENOMEM;
	}
}
