#include "Plugin/src/data_folder_guard.h"

#include "Plugin/src/game_root.h"
#include "support/documents.h"
#include "support/log.h"
#include "support/path_query.h"
#include "support/report.h"
#include "support/same_folder.h"
#include "support/text.h"

#include <filesystem>

namespace
{
	constexpr char kMessage[] =
	    "\n\nA Data folder has been detected in Starfield's \"My Games\" folder.\n\nWith this mod installed, the Data "
	    "folder in Starfield's \"My Games\" folder is disabled. Files located there will not load, including Photo "
	    "Mode photos shown in the Photo Gallery and during Load Screens.\n\nThe path to this folder is:\n{}\n\nCopy "
	    "any files contained in that Data folder to the game's Data folder, then delete the Data folder in \"My "
	    "Games\".\n\nThe path to the game's Data folder is: \n{}\n\nWhen you have successfully done this, this "
	    "message will stop appearing, and you will be able to launch the game.\n\nIf you are using MO2 or the latest "
	    "Vortex, but still want to use this mod, set bMO2Compatibility in this mod's .ini file to true.";

	// The report reads its message as UTF-8, so the paths go in as UTF-8 too.
	std::string MessageText(std::filesystem::path path)
	{
		return wide_to_utf8(path.make_preferred().native()).value_or(std::string {});
	}

	// The install folder's name is in the code page of the file functions, as the game reads it.
	std::filesystem::path BelowInstallFolder(std::string_view relative)
	{
		return file_text_to_wide(GameRootPath() + std::string { relative }).value_or(std::wstring {});
	}
}

void RunDataFolderGuard(bool mo2_compatibility, std::string_view settings_file, const std::source_location& site)
{
	if (mo2_compatibility) {
		vlog::info("bMO2Compatibility is true in {}: the My Games Data folder is not checked",
		    MessageText(BelowInstallFolder(settings_file)));
		return;
	}

	const auto documents = documents_folder();
	if (!documents) {
		return;
	}
	const auto my_games_data = *documents / L"My Games/Starfield/Data/";

	const auto exists = path_exists(my_games_data);
	if (!exists) {
		vlog::warn("Could not tell whether {} exists ({}); taking it as absent", MessageText(my_games_data),
		    exists.error().message);
	}
	if (!exists || !*exists) {
		return;
	}

	const auto game_data = BelowInstallFolder("Data");
	// A mod manager may link the one to the other: then the files are already where the game reads them.
	const auto same = same_folder(my_games_data, game_data);
	if (same && *same) {
		vlog::info(
		    "{} and {} are one folder; nothing needs to move", MessageText(my_games_data), MessageText(game_data));
		return;
	}
	if (!same) {
		vlog::warn("Could not tell whether {} and {} are one folder ({}); taking them as two",
		    MessageText(my_games_data), MessageText(game_data), same.error().message);
	}
	report_and_terminate(fmt::format(kMessage, MessageText(my_games_data), MessageText(game_data)), site);
}
