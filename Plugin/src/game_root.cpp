/*
 * Keeps the install folder in one function-local string, which CaptureGameRootPath fills and
 * GameRootPath hands out by reference. The string is written only after the folder's name has
 * passed the code page test, so an empty one means there is no root to use.
 */
#include "Plugin/src/game_root.h"

#include "REL/running_game.h"
#include "support/report.h"
#include "support/text.h"

#include <fmt/format.h>

namespace
{
	std::string& StoredGameRootPath() noexcept
	{
		static std::string path;
		return path;
	}

	void ReportInactive(const std::wstring& folder)
	{
		report_and_continue(fmt::format(
		    "Vantrel is inactive.\n\nThe name of the game's install folder\n{}\nhas letters that the system's "
		    "language (code page {}) cannot write, and the game's functions take folder names in that code page "
		    "only. The game goes on without Vantrel: its paths stay as they are, and the Data folder in Starfield's "
		    "\"My Games\" folder still loads.\n\nTo use Vantrel, install the game in a folder whose name uses only "
		    "letters of the system's language.",
		    wide_to_utf8(folder).value_or("[the current directory]"), file_code_page()));
	}
}

const std::string& GameRootPath() noexcept
{
	return StoredGameRootPath();
}

bool CaptureGameRootPath()
{
	const auto folder = REL::RunningGame::get().install_folder();
	if (!folder) {
		report_and_terminate(folder.error().message, folder.error().site);
	}
	// The narrow name is converted back and compared with the wide one. A letter lost on the way
	// makes them differ, and a failed conversion gives an empty optional, which is unequal as
	// well.
	if (file_text_to_wide(folder->narrow) != folder->wide) {
		ReportInactive(folder->wide);
		return false;
	}
	// The trailing backslash lets callers append a relative name directly, as in "C:\Game\" +
	// "Data".
	StoredGameRootPath() = folder->narrow + '\\';
	return true;
}
