#include "Config/ini_text.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>

namespace DKUtil::Config::detail
{
	namespace
	{
		constexpr std::string_view kSaveAsUtf8 = "Save the file as UTF-8 text, then start the game again.";

		std::string nul_error(std::size_t offset)
		{
			return fmt::format("The file holds a NUL character at byte offset {}. {}", offset, kSaveAsUtf8);
		}

		void append_utf8(std::string& out, char32_t code)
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

		IniText from_utf16(std::string_view bytes, bool big_endian)
		{
			const auto unit_at = [&](std::size_t offset) {
				const auto first = static_cast<unsigned char>(bytes[offset]);
				const auto second = static_cast<unsigned char>(bytes[offset + 1]);
				return static_cast<char16_t>(big_endian ? first << 8 | second : second << 8 | first);
			};
			const auto invalid = [](std::size_t offset) {
				return IniText { {},
					fmt::format("The file starts as UTF-16 text, but byte offset {} holds no UTF-16 character. {}",
					    offset, kSaveAsUtf8) };
			};
			IniText result;
			result.text.reserve(bytes.size());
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
					return { {}, nul_error(offset) };
				}
				append_utf8(result.text, code);
				offset += length;
			}
			return result;
		}

		// The length of the well-formed UTF-8 character at the start, if there is one.
		std::optional<std::size_t> utf8_length(std::string_view text)
		{
			const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
			const auto lead = byte(0);
			std::size_t length;
			unsigned char low = 0x80;  // the second byte's range: no overlong form, no surrogate, nothing past U+10FFFF
			unsigned char high = 0xBF;
			if (lead < 0x80) {
				return 1;
			} else if (lead >= 0xC2 && lead <= 0xDF) {
				length = 2;
			} else if (lead >= 0xE0 && lead <= 0xEF) {
				length = 3;
				low = lead == 0xE0 ? 0xA0 : 0x80;
				high = lead == 0xED ? 0x9F : 0xBF;
			} else if (lead >= 0xF0 && lead <= 0xF4) {
				length = 4;
				low = lead == 0xF0 ? 0x90 : 0x80;
				high = lead == 0xF4 ? 0x8F : 0xBF;
			} else {
				return std::nullopt;
			}
			if (text.size() < length || byte(1) < low || byte(1) > high) {
				return std::nullopt;
			}
			for (std::size_t i = 2; i < length; ++i) {
				if (byte(i) < 0x80 || byte(i) > 0xBF) {
					return std::nullopt;
				}
			}
			return length;
		}
	}

	IniText decode_ini_text(std::string_view bytes)
	{
		if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
			return from_utf16(bytes, bytes[0] == '\xFE');
		}
		for (std::size_t offset = 0; offset < bytes.size();) {
			if (bytes[offset] == '\0') {
				return { {}, nul_error(offset) };
			}
			const auto length = utf8_length(bytes.substr(offset));
			if (!length) {
				return { {}, fmt::format("The file is not UTF-8 text: byte offset {} holds no UTF-8 character. {}",
					             offset, kSaveAsUtf8) };
			}
			offset += *length;
		}
		return { std::string { bytes }, {} };
	}
}
