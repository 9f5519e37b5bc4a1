#pragma once
// The version record the plugin exports for the host.
#include <cstddef>
#include <cstdint>

namespace SFSE
{
	// The exported record the host reads before it calls the plugin.
	struct PluginVersionData
	{
		// In addressIndependence: the plugin finds the game's code through the
		// address library, which the host then checks for before the plugin runs.
		static constexpr std::uint32_t kAddressLibrary = 1u << 1;

		std::uint32_t dataVersion;             // 0x000
		std::uint32_t pluginVersion;           // 0x004, packed
		char pluginName[256];                  // 0x008
		char author[256];                      // 0x108
		std::uint32_t addressIndependence;     // 0x208
		std::uint32_t structureCompatibility;  // 0x20C
		std::uint32_t compatibleVersions[16];  // 0x210, packed, zero after the last
		std::uint32_t hostWords[3];            // 0x250, zero
	};
	static_assert(offsetof(PluginVersionData, pluginName) == 0x008);
	static_assert(offsetof(PluginVersionData, author) == 0x108);
	static_assert(offsetof(PluginVersionData, addressIndependence) == 0x208);
	static_assert(offsetof(PluginVersionData, compatibleVersions) == 0x210);
	static_assert(offsetof(PluginVersionData, hostWords) == 0x250);
	static_assert(sizeof(PluginVersionData) < 0x260);
}
