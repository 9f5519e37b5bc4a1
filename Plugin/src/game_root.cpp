#include "Plugin/src/game_root.h"

#include "support/current_directory.h"
#include "support/report.h"
#include "support/text.h"

#include <fmt/format.h>

#include <optional>
#include <source_location>
#include <utility>

namespace
{
	std::string& StoredGameRootPath() noexcept
	{
		static std::string path;
		return path;
	}

	// Without its install folder the plugin cannot build a single path.
	template <class Text>
	Text ReadOrStop(std::optional<Text> directory, const std::source_location& site = std::source_location::current())
	{
		if (!directory) {
			report_and_terminate("Failed to read the current directory.", site);
		}
		return std::move(*directory);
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
	const auto narrow = ReadOrStop(current_directory_narrow());
	// The narrow query puts "?" or a look-alike for each letter the code page lacks.
	const auto wide = ReadOrStop(current_directory_wide());
	if (file_text_to_wide(narrow) != wide) {
		ReportInactive(wide);
		return false;
	}
	StoredGameRootPath() = narrow + '\\';
	return true;
}
