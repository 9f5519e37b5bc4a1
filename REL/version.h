#pragma once
// A four-part product version, as the game and the address library carry it.
#include <cstdint>
#include <string>
#include <string_view>

namespace REL
{
	struct Version
	{
		std::uint16_t major { 0 };
		std::uint16_t minor { 0 };
		std::uint16_t patch { 0 };
		std::uint16_t build { 0 };

		// major in bits 24-31, minor 16-23, patch 4-15, build 0-3; wider parts lose their high bits.
		[[nodiscard]] constexpr std::uint32_t pack() const noexcept
		{
			return (std::uint32_t { major } & 0xFF) << 24 | (std::uint32_t { minor } & 0xFF) << 16 |
			       (std::uint32_t { patch } & 0xFFF) << 4 | (std::uint32_t { build } & 0xF);
		}

		[[nodiscard]] std::string string(std::string_view separator) const;

		friend constexpr bool operator==(const Version&, const Version&) = default;
	};
}
