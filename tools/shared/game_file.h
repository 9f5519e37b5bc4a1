#pragma once
// A game's executable as the tools read it: its image and the version its
// resource names.
#include "REL/address_library.h"
#include "REL/pe_image.h"
#include "REL/version.h"
#include "support/error.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tools
{
	struct GameFile
	{
		std::filesystem::path path;
		std::optional<REL::PeImage> image;
		bool read = false;            // image and version both known
		std::string product_version;  // as the resource holds it, in UTF-8
		REL::Version version;
		REL::database::Platform platform {};  // given, or as the plugin would see it in the game's folder
		std::string platform_rule;            // where the platform comes from, as the outputs say it
	};

	// Reads the file at the game's path; an Error's one line says why it is no game.
	Result<void> read_game(GameFile& game);

	// The words --platform takes: steam and store.
	std::optional<REL::database::Platform> platform_of_word(std::string_view word);
	std::string_view platform_word(REL::database::Platform platform);

	// The platform given, or else the plugin's: Steam when steam_api64.dll stands
	// next to the game. Either way the rule's finding is said.
	void take_platform(GameFile& game, const std::optional<REL::database::Platform>& given);

	// "platform: Steam (steam_api64.dll next to the game)"
	std::string platform_line(REL::database::Platform platform, std::string_view rule);
}
