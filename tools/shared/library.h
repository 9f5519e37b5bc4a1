#pragma once
// The address library file the plugin would load for a game, read as it reads it.
#include "REL/address_library.h"
#include "REL/version.h"
#include "support/error.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tools
{
	// Steam when steam_api64.dll stands next to the game, in any letter case as
	// Windows finds it, since a Steam build loads it and the plugin asks for that module.
	REL::database::Platform platform_next_to(const std::filesystem::path& game);

	// Whether the plugin would load a file of this name, for Windows in any letter case.
	bool is_plugin_library_name(const std::filesystem::path& library, const std::string& plugin_name);

	// The one file the plugin loads for the game: in Data/SFSE/Plugins next to
	// it, named for its version and platform.
	std::filesystem::path plugin_library(
	    const std::filesystem::path& game, const REL::Version& version, REL::database::Platform platform);

	// Whether the file lies in the folder the plugin loads its library from,
	// both paths made absolute and compared in any letter case, as Windows
	// finds them: a file elsewhere is a maintainer's copy, not a player's.
	bool in_plugins_folder(const std::filesystem::path& game, const std::filesystem::path& library);

	struct LibraryReading
	{
		REL::database::header_t header;
		bool header_read = false;
		std::optional<std::string> report;                  // what the plugin says when the file does not read
		std::optional<std::string> why;                     // what the report leaves unsaid, where it does
		bool in_order = false;                              // the records' ids ascend, so the plugin need not sort
		double decode_ms = 0;                               // header, records and sort
		std::vector<REL::database::id_offset_entry> table;  // sorted by id
	};

	// An Error when the file cannot be opened; a folder in its place reads as
	// the plugin's report. The reports name the game's version and platform, as the plugin's do.
	Result<LibraryReading> read_library(
	    const std::filesystem::path& path, const REL::Version& game, REL::database::Platform platform);

	// The path as the plugin's report names it: absolute, in UTF-8, with its
	// control characters and bytes that are not UTF-8 shown as \xNN, so that it
	// stays on its line in every report.
	std::string report_path(const std::filesystem::path& path);
}
