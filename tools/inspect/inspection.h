#pragma once
// Everything the tool learns about a game file and its address library, in the
// order the plugin meets it, and the verdict.
#include "REL/address_library.h"
#include "REL/version.h"
#include "tools/inspect/sites.h"
#include "tools/shared/game_file.h"
#include "tools/shared/library.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace inspect
{
	struct Verdict
	{
		enum class Kind
		{
			patchable,  // exit 0
			stops,      // exit 1: the plugin would end the game with `report`
			bad_input,  // exit 2: `line` says what could not be read
		};
		Kind kind = Kind::bad_input;
		std::string line;
		std::optional<std::string> report;
		std::optional<std::string> warning;  // what the plugin would warn while it patches
	};

	struct Inspection
	{
		tools::GameFile game;
		std::filesystem::path library;  // given, or the one the plugin would load
		bool library_given = false;
		bool library_found = false;  // given libraries count as found
		// Where the plugin looks: judged as the plugin would, name included;
		// a library given from elsewhere is judged by its contents.
		bool library_in_plugins_folder = false;
		std::string load_name;  // the one name the plugin loads for the game
		std::optional<tools::LibraryReading> reading;
		std::vector<SiteFinding> sites;
		Verdict verdict;
	};

	// Reads the files only; never loads or runs the game. A platform given takes
	// the place of the plugin's rule.
	Inspection inspect(const std::filesystem::path& game, const std::optional<std::filesystem::path>& library,
	    const std::optional<REL::database::Platform>& platform);

	int exit_code(const Verdict& verdict);
}
