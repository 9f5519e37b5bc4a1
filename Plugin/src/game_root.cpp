#include "Plugin/src/game_root.h"

#include "support/report.h"

#include <windows.h>

namespace
{
	std::string& game_root_path() noexcept
	{
		static std::string path;
		return path;
	}
}

const std::string& GameRootPath() noexcept
{
	return game_root_path();
}

void CaptureGameRootPath()
{
	// Asked for its size first, so no install folder is ever cut short.
	std::string directory(GetCurrentDirectoryA(0, nullptr), '\0');
	for (;;) {
		const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(directory.size()), directory.data());
		if (length == 0) {
			report_and_terminate("Failed to read the current directory.");
		}
		if (length < directory.size()) {
			directory.resize(length);
			break;
		}
		directory.resize(length);  // the folder changed in between and grew
	}
	game_root_path() = directory + '\\';
}
