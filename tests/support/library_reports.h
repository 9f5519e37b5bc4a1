#pragma once
// The address library's report texts as the player reads them, written out
// here rather than taken from the reader, so that a changed text fails a test.
#include "Plugin/game_version.h"

#include <string>
#include <string_view>

namespace library_reports
{
	// The file is there, but not a whole address library, for a game of that version.
	inline std::string failed_to_locate(std::string_view path, std::string_view version, std::string_view platform)
	{
		return "Failed to locate an appropriate address library with the path: " + std::string { path } +
		       "\nThis means you are either missing the address library for this specific version of the game or "
		       "running on unsupported platform.\nPlease continue to the mod page for address library to download an "
		       "appropriate version or platform. \nIf one is not available, then it is likely that address library "
		       "has not yet added support for this version of the game or this platform.\nCurrent version: " +
		       std::string { version } + "\nCurrent platform: " + std::string { platform };
	}

	// The same for the game version Vantrel is made for.
	inline std::string failed_to_locate(std::string_view path, std::string_view platform)
	{
		return failed_to_locate(path, VANTREL_GAME_VERSION_TEXT, platform);
	}
}
