#pragma once
#include "REL/Version.h"

#include <cstdint>
#include <string_view>

namespace Plugin
{
	inline constexpr std::string_view kName = "Vantrel";
	inline constexpr std::uint32_t kVersion = 20400;
	inline constexpr std::string_view kVersionText = "20400";
	inline constexpr REL::Version kGameVersion { 1, 10, 31, 0 };
}
