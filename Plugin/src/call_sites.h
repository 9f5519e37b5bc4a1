#pragma once
// The seven calls the plugin rewrites: each an offset into a game function named
// by its address-library id. The offsets are those of the game version the plugin
// was made for; the plugin and the tools read them from here.
#include <array>
#include <cstdint>

struct CallSite
{
	std::uint64_t id;
	std::uint64_t offset;
};

inline constexpr std::array<CallSite, 7> kCallSites { {
	{ 130787, 130 },
	{ 139670, 812 },
	{ 139689, 679 },
	{ 139722, 35 },
	{ 134324, 569 },
	{ 134326, 331 },
	{ 211739, 370 },
} };
