#pragma once
// Where well-formed UTF-8 characters begin and end.
#include <cstddef>
#include <optional>
#include <string_view>

// The length of the well-formed UTF-8 character at the start of the non-empty
// text, if there is one: no overlong form, no surrogate, nothing past U+10FFFF.
std::optional<std::size_t> utf8_length(std::string_view text);
