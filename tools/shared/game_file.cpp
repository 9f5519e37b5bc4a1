/*
 * Loads a game's executable and settles its version and platform for the tools. read_game parses
 * the file as a PE image, then takes the version from its version resource, filling the GameFile
 * as it goes. take_platform works from the path alone, so it does not depend on read_game having
 * succeeded. platform_line formats the outcome for output.
 */
#include "tools/shared/game_file.h"

#include "REL/version_text.h"
#include "tools/shared/library.h"
#include "tools/shared/version_resource.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

namespace tools
{
	namespace
	{
		std::string utf8(std::u16string_view text)
		{
			std::string out;
			for (const auto unit : text) {
				// A version is ASCII; anything else is shown, not decoded.
				out += unit < 0x80 ? static_cast<char>(unit) : '?';
			}
			return out;
		}
	}

	Result<void> read_game(GameFile& game)
	{
		std::ifstream file { game.path, std::ios::binary };
		std::error_code error;
		if (!file || !std::filesystem::is_regular_file(game.path, error)) {
			return fail("cannot be read");
		}
		const std::vector<char> text { std::istreambuf_iterator<char> { file }, {} };
		if (file.bad()) {
			return fail("cannot be read");
		}
		std::vector<std::byte> bytes(text.size());
		std::ranges::transform(text, bytes.begin(), [](char c) { return static_cast<std::byte>(c); });
		auto image = REL::PeImage::parse(std::move(bytes));
		if (!image) {
			return std::move(image).error();
		}
		// Stored before the version is looked up, so after a later failure the image is there
		// while game.read is still false.
		game.image.emplace(std::move(image).value());

		const auto resource = read_version_resource(*game.image);
		if (!resource.present) {
			return fail("has no version resource");
		}
		if (!resource.product_version) {
			return fail("its version resource has no US English ProductVersion");
		}
		game.product_version = utf8(*resource.product_version);
		// The parser takes wide text, so each UTF-16 unit is widened by itself; the
		// product_version above is for display.
		const std::wstring wide { resource.product_version->begin(), resource.product_version->end() };
		const auto version = REL::parse_version_text(wide);
		if (!version) {
			return fail(fmt::format("its ProductVersion \"{}\" is not a version", game.product_version));
		}
		game.version = *version;
		// Set last, once both the image and the version are in place.
		game.read = true;
		return {};
	}

	std::optional<REL::database::Platform> platform_of_word(std::string_view word)
	{
		// Comparing against platform_word keeps the two directions in step. The match is exact, so
		// "Steam" gives nothing.
		for (const auto platform : { REL::database::Platform::steam, REL::database::Platform::microsoft_store }) {
			if (word == platform_word(platform)) {
				return platform;
			}
		}
		return std::nullopt;
	}

	std::string_view platform_word(REL::database::Platform platform)
	{
		return platform == REL::database::Platform::steam ? "steam" : "store";
	}

	void take_platform(GameFile& game, const std::optional<REL::database::Platform>& given)
	{
		// Looked up even when a platform is given, because the rule reports the finding too:
		// "--platform store; no steam_api64.dll next to the game".
		const auto found = platform_next_to(game.path);
		const auto rule = fmt::format("{}{} next to the game", found == REL::database::Platform::steam ? "" : "no ",
		    REL::database::kSteamLibrary);
		game.platform = given.value_or(found);
		game.platform_rule = given ? fmt::format("--platform {}; {}", platform_word(*given), rule) : rule;
	}

	std::string platform_line(REL::database::Platform platform, std::string_view rule)
	{
		return fmt::format("platform: {} ({})", REL::database::platform_name(platform), rule);
	}
}
