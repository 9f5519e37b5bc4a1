#include "Config/ini_text.h"

#include "support/utf8.h"

#include <fmt/format.h>

#include <cstdint>

namespace DKUtil::Config::detail
{
	namespace
	{
		constexpr std::string_view kSaveAsUtf8 = "Save the file as UTF-8 text, then start the game again.";

		Error NulError(std::size_t offset, const std::source_location& site = std::source_location::current())
		{
			return fail(fmt::format("The file holds a NUL character at byte offset {}. {}", offset, kSaveAsUtf8), site);
		}

		void AppendUtf8(std::string& out, char32_t code)
		{
			if (code < 0x80) {
				out += static_cast<char>(code);
			} else if (code < 0x800) {
				out += static_cast<char>(0xC0 | code >> 6);
				out += static_cast<char>(0x80 | (code & 0x3F));
			} else if (code < 0x10000) {
				out += static_cast<char>(0xE0 | code >> 12);
				out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
				out += static_cast<char>(0x80 | (code & 0x3F));
			} else {
				out += static_cast<char>(0xF0 | code >> 18);
				out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
				out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
				out += static_cast<char>(0x80 | (code & 0x3F));
			}
		}

		Result<std::string> FromUtf16(std::string_view bytes, bool big_endian)
		{
			const auto unit_at = [&](std::size_t offset) {
				const auto first = static_cast<unsigned char>(bytes[offset]);
				const auto second = static_cast<unsigned char>(bytes[offset + 1]);
				return static_cast<char16_t>(big_endian ? first << 8 | second : second << 8 | first);
			};
			const auto invalid = [](std::size_t offset,
			                         const std::source_location& site = std::source_location::current()) {
				return fail(
				    fmt::format("The file starts as UTF-16 text, but byte offset {} holds no UTF-16 character. {}",
				        offset, kSaveAsUtf8),
				    site);
			};
			std::string text;
			text.reserve(bytes.size());
			for (std::size_t offset = 2; offset < bytes.size();) {
				if (bytes.size() - offset < 2) {
					return invalid(offset);
				}
				const char16_t unit = unit_at(offset);
				char32_t code = unit;
				std::size_t length = 2;
				if (unit >= 0xD800 && unit <= 0xDBFF) {
					const char16_t low = bytes.size() - offset >= 4 ? unit_at(offset + 2) : 0;
					if (low < 0xDC00 || low > 0xDFFF) {
						return invalid(offset);
					}
					code = 0x10000 + ((code - 0xD800) << 10 | (low - 0xDC00));
					length = 4;
				} else if (unit >= 0xDC00 && unit <= 0xDFFF) {
					return invalid(offset);
				} else if (unit == 0) {
					return NulError(offset);
				}
				AppendUtf8(text, code);
				offset += length;
			}
			return text;
		}
	}

	Result<std::string> DecodeIniText(std::string_view bytes)
	{
		if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
			return FromUtf16(bytes, bytes[0] == '\xFE');
		}
		for (std::size_t offset = 0; offset < bytes.size();) {
			if (bytes[offset] == '\0') {
				return NulError(offset);
			}
			const auto length = utf8_length(bytes.substr(offset));
			if (!length) {
				return fail(fmt::format(
				    "The file is not UTF-8 text: byte offset {} holds no UTF-8 character. {}", offset, kSaveAsUtf8));
			}
			offset += *length;
		}
		return std::string { bytes };
	}
}
