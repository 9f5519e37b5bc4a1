#pragma once
// The address-library ids of the functions the stand-in games' seven sites call,
// in site order: sites 5 and 6 call one function. Also the ids a test plugin's
// row names as the sites' callees.
#include <array>
#include <cstdint>

namespace game
{
	inline constexpr std::array<std::uint64_t, 7> kCalleeIds { 131034, 139675, 139694, 139730, 134301, 134301, 211701 };
}
