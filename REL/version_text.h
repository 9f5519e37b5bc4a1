#pragma once
// Reading a dotted version text such as a version resource holds.
#include "REL/version.h"

#include <optional>
#include <string_view>

namespace REL
{
	// A dotted product version such as "1.10.31.0". Each of the first four
	// pieces is a signed decimal number that fits 32 bits, of which the part
	// keeps the low 16; missing parts are 0 and text after the fourth piece is
	// ignored. No value when one of those pieces is not such a number.
	std::optional<Version> parse_version_text(std::wstring_view text);
}
