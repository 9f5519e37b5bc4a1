#pragma once
// Text conversions between UTF-8, UTF-16 and the code page of file names.
#include <optional>
#include <string>
#include <string_view>

// Conversions through the Windows converters; no value for empty input or a
// failed conversion.
std::optional<std::wstring> utf8_to_wide(std::string_view text);
std::optional<std::string> wide_to_utf8(std::wstring_view text);

// The code page of the Windows file functions (normally ANSI).
unsigned file_code_page() noexcept;

// The same for narrow text in that code page, as GetCurrentDirectoryA gives it.
std::optional<std::wstring> file_text_to_wide(std::string_view text);
std::optional<std::string> wide_to_file_text(std::wstring_view text);
