#pragma once
// The two builds of the game an address library is made for, their names, and
// how the plugin, the inspector and the stand-in tell which one a game is.
#include <cstdint>
#include <string_view>

namespace REL::database
{
	// The build a library file is named for; its number also names the shared table.
	enum class Platform : std::int32_t
	{
		steam = 0,
		microsoft_store = 1,
	};

	// The library a Steam build loads and the Microsoft Store build lacks.
	inline constexpr char kSteamLibrary[] = "steam_api64.dll";

	// A game without Steam's library counts as a Microsoft Store build, as the PC Game Pass one is.
	constexpr Platform platform_for(bool has_steam_library) noexcept
	{
		return has_steam_library ? Platform::steam : Platform::microsoft_store;
	}

	// As the reports name the platform.
	constexpr std::string_view platform_name(Platform platform) noexcept
	{
		return platform == Platform::steam ? "Steam" : "Microsoft Store";
	}
}
