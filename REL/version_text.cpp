/*
 * Turns dotted wide text into a Version by cutting off one piece per dot, up to four, and
 * converting each; one unusable piece discards the whole result.
 */
#include "REL/version_text.h"

#include <array>
#include <stdexcept>
#include <string>

namespace REL
{
	namespace
	{
		// Leading blanks and a sign are allowed, and the number ends at the first non-digit.
		std::optional<std::uint16_t> parse_part(std::wstring_view piece)
		{
			try {
				// The cast keeps the low 16 bits: 65537 becomes 1 and -1 becomes 65535.
				return static_cast<std::uint16_t>(std::stoi(std::wstring { piece }));
			} catch (const std::invalid_argument&) {
				// An empty piece lands here too, so "1..2" gives no value.
				return std::nullopt;
			} catch (const std::out_of_range&) {
				return std::nullopt;
			}
		}
	}

	std::optional<Version> parse_version_text(std::wstring_view text)
	{
		std::array<std::uint16_t, 4> parts {};
		for (auto& part : parts) {
			const auto dot = text.find(L'.');
			const auto value = parse_part(text.substr(0, dot));
			if (!value) {
				return std::nullopt;
			}
			part = *value;
			if (dot == std::wstring_view::npos) {
				break;
			}
			// After a trailing dot, as in "1.", the text left is empty and the next round fails on
			// it.
			text.remove_prefix(dot + 1);
		}
		return Version { parts[0], parts[1], parts[2], parts[3] };
	}
}
