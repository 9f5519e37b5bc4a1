#pragma once
// The plugin's name and version, and the game version it was made for.
#include "Plugin/shared/call_sites.h"
#include "Plugin/version.h"
#include "REL/version.h"

#include <cstdint>
#include <string_view>

namespace Plugin
{
	inline constexpr std::string_view kName = "Vantrel";
	inline constexpr std::uint32_t kVersion = VANTREL_VERSION_NUMBER;
	inline constexpr std::string_view kVersionText = VANTREL_VERSION_NUMBER_TEXT;
	inline constexpr std::string_view kRelease = VANTREL_RELEASE;
	inline constexpr REL::Version kGameVersion = kMadeForRow.game;
}
