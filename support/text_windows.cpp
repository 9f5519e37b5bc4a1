/*
 * Converts text with two calls in either direction: the first measures the result, the second
 * fills a string of exactly that size. The public functions only choose the code page.
 */
#include "support/text.h"

#include <windows.h>

unsigned file_code_page() noexcept
{
	// A process can switch its file functions to the OEM code page, so this is asked at each call.
	return AreFileApisANSI() ? GetACP() : GetOEMCP();
}

namespace
{
	std::optional<std::wstring> to_wide(UINT code_page, std::string_view text)
	{
		const auto length = static_cast<int>(text.size());
		// The explicit length lets embedded nulls through and adds no terminator. Windows rejects
		// a length of zero, so empty text skips the call.
		const int needed = text.empty() ? 0 : MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0);
		if (needed <= 0) {
			return std::nullopt;
		}
		std::wstring wide(static_cast<std::size_t>(needed), L'\0');
		// With flags 0, malformed UTF-8 does not fail here but turns into U+FFFD.
		if (MultiByteToWideChar(code_page, 0, text.data(), length, wide.data(), needed) != needed) {
			return std::nullopt;
		}
		return wide;
	}

	std::optional<std::string> to_narrow(UINT code_page, std::wstring_view text)
	{
		const auto length = static_cast<int>(text.size());
		// Counts bytes, not characters: the single unit U+20AC needs 3 in UTF-8.
		const int needed =
		    text.empty() ? 0 : WideCharToMultiByte(code_page, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
		if (needed <= 0) {
			return std::nullopt;
		}
		std::string narrow(static_cast<std::size_t>(needed), '\0');
		if (WideCharToMultiByte(code_page, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr) != needed) {
			return std::nullopt;
		}
		return narrow;
	}
}

std::optional<std::wstring> utf8_to_wide(std::string_view text)
{
	return to_wide(CP_UTF8, text);
}

std::optional<std::string> wide_to_utf8(std::wstring_view text)
{
	return to_narrow(CP_UTF8, text);
}

std::optional<std::wstring> file_text_to_wide(std::string_view text)
{
	return to_wide(file_code_page(), text);
}

std::optional<std::string> wide_to_file_text(std::wstring_view text)
{
	return to_narrow(file_code_page(), text);
}
