#pragma once
// A game's executable as the tools read it: its image and the version its
// resource names.
#include "REL/address_library.h"
#include "REL/version.h"
#include "support/error.h"
#include "tools/inspect/pe_image.h"

#include <filesystem>
#include <optional>
#include <string>

namespace inspect
{
	struct GameFile
	{
		std::filesystem::path path;
		std::optional<PeImage> image;
		bool read = false;            // image and version both known
		std::string product_version;  // as the resource holds it, in UTF-8
		REL::Version version;
		REL::database::Platform platform {};  // as the plugin would see it in the game's folder
	};

	// Reads the file at the game's path; an Error's one line says why it is no game.
	Result<void> read_game(GameFile& game);
}
