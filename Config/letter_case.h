#pragma once
// Comparing settings texts without regard to letter case, as the settings kit does.
#include <algorithm>
#include <cctype>
#include <string_view>

namespace DKUtil::Config::detail
{
	inline bool EqualsInUpperCase(std::string_view text, std::string_view word)
	{
		return std::ranges::equal(text, word, [](char left, char right) {
			return std::toupper(static_cast<unsigned char>(left)) == std::toupper(static_cast<unsigned char>(right));
		});
	}
}
