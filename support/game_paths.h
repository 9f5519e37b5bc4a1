#pragma once
// The game's folders that the plugin names, relative to the install folder or
// to the user's Documents folder, each spelled only here.
#include <string_view>

namespace game_paths
{
	// Below the install folder: the address library files and the settings file.
	inline constexpr std::string_view kPluginsFolder = "Data\\SFSE\\Plugins";

	// Below Documents, or below the install folder when the log cannot go there.
	inline constexpr std::wstring_view kLogFolder = L"My Games\\Starfield\\SFSE\\Logs";
}
