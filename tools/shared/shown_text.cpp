/*
 * Makes text printable by walking it one UTF-8 character at a time, copying what is well formed
 * and escaping the rest byte by byte.
 */
#include "tools/shared/shown_text.h"

#include "support/utf8.h"

#include <fmt/format.h>

#include <algorithm>

namespace tools
{
	namespace
	{
		// Needs one whole, well-formed character: the second byte is read when the lead is 0xC2.
		bool is_control(std::string_view character)
		{
			const auto lead = static_cast<unsigned char>(character[0]);
			return lead < 0x20 || lead == 0x7F ||
			       (lead == 0xC2 && static_cast<unsigned char>(character[1]) <= 0x9F);  // U+0080 to U+009F
		}
	}

	std::string shown(std::string_view text)
	{
		std::string out;
		out.reserve(text.size());
		for (std::size_t at = 0; at < text.size();) {
			const auto length = utf8_length(text.substr(at));
			// A malformed byte is taken alone, so decoding resumes at the very next byte.
			const auto character = text.substr(at, length.value_or(1));
			if (!length || is_control(character)) {
				for (const char byte : character) {
					out += fmt::format("\\x{:02X}", static_cast<unsigned char>(byte));
				}
			} else {
				out += character;
			}
			at += character.size();
		}
		return out;
	}

	std::string shown_lines(std::string_view text)
	{
		std::string out;
		// Testing with <= gives the empty piece after a final line break its own pass; start then
		// moves past the size and ends the loop.
		for (std::size_t start = 0; start <= text.size();) {
			const auto end = std::min(text.find('\n', start), text.size());
			out += shown(text.substr(start, end - start));
			if (end < text.size()) {
				out += '\n';
			}
			start = end + 1;
		}
		return out;
	}
}
