#pragma once
// The plugin's name and version.
#include "Plugin/version.h"

#include <cstdint>
#include <string_view>

namespace Plugin
{
	inline constexpr std::string_view kName = "Vantrel";
	inline constexpr std::uint32_t kVersion = VANTREL_VERSION_NUMBER;
	inline constexpr std::string_view kVersionText = VANTREL_VERSION_NUMBER_TEXT;
	inline constexpr std::string_view kRelease = VANTREL_RELEASE;
}
