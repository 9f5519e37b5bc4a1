/*
 * Builds the file name of an address library and the messages for loads and lookups that fail. The
 * functions only format text from their arguments: they open no file and do not end the process,
 * which is left to the caller. Versions are joined with dashes in the file name and with dots in
 * the messages.
 */
#include "REL/database_reports.h"

#include "REL/database.h"

#include <fmt/format.h>

namespace REL::database
{
	std::string library_file_name(const Version& game, bool steam)
	{
		return fmt::format("versionlib-{}{}.bin", game.string("-"), steam ? "" : "-1");
	}

	std::string missing_file_report(std::string_view path)
	{
		return fmt::format("Failed to find address library file: \n{}", path);
	}

	std::string version_mismatch_report(const Version& read_in)
	{
		return fmt::format("Address library version mismatch.\nRead-in: {}", read_in.string("."));
	}

	std::string locate_failure_report(std::string_view path, const Version& game, bool steam)
	{
		// Any build that is not Steam is named Microsoft Store here, the same split that gives its
		// file name the extra -1.
		return fmt::format(
		    "Failed to locate an appropriate address library with the path: {}\nThis means you are either missing "
		    "the address library for this specific version of the game or running on unsupported platform.\nPlease "
		    "continue to the mod page for address library to download an appropriate version or platform. \nIf one "
		    "is not available, then it is likely that address library has not yet added support for this version "
		    "of the game or this platform.\nCurrent version: {}\nCurrent platform: {}",
		    path, game.string("."), steam ? "Steam" : "Microsoft Store");
	}

	std::string id_not_found_report(std::uint64_t id)
	{
		return fmt::format(
		    "Failed to find the id within the address library: {}\nCompiled IDDatabase version: {}\nThis means "
		    "this script extender plugin is incompatible with the address library for this version of the game, and "
		    "thus does not support it.",
		    id, kFormatVersion);
	}
}
