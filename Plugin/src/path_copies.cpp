#include "Plugin/src/path_copies.h"

#include "Plugin/src/bounded_copy.h"
#include "Plugin/src/game_root.h"
#include "support/text.h"

#include <cerrno>
#include <filesystem>
#include <optional>

namespace
{
	// The game root joined with a relative path, with backslashes only, in the
	// code page the game's narrow file functions use; none if it cannot be converted.
	std::optional<std::string> GamePath(const wchar_t* relative)
	{
		const auto root = file_text_to_wide(GameRootPath());
		if (!root) {
			return std::nullopt;
		}
		auto path = std::filesystem::path { *root };
		if (*relative) {
			path /= relative;
		}
		return wide_to_file_text(path.make_preferred().native());
	}

	int CopyPath(char* destination, std::uint64_t size, const wchar_t* relative) noexcept
	{
		try {
			const auto text = GamePath(relative);
			if (!text) {
				CopyBounded(destination, size, {});
				return EINVAL;
			}
			return CopyBounded(destination, size, *text);
		} catch (...) {
			CopyBounded(destination, size, {});
			return ENOMEM;
		}
	}
}

void CopyMotdMediaPath(char* destination) noexcept
{
	CopyPath(destination, 260, L"Data/Textures/MOTD_Media/");
}

int CopyGameRootPath(char* destination, std::uint64_t size) noexcept
{
	return CopyPath(destination, size, L"");
}
