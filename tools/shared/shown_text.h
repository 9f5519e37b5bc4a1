#pragma once
// Text from the inspected files as both outputs show it: valid UTF-8 that
// holds no control character, so it can neither break a JSON document nor
// reach a terminal as a line break or an escape sequence.
#include <string>
#include <string_view>

namespace tools
{
	// Every byte that starts no well-formed UTF-8 character, and each byte of a
	// control character (U+0000 to U+001F, U+007F to U+009F), becomes the four
	// characters \xNN.
	std::string shown(std::string_view text);

	// The same for each line of a report; the line breaks between them stay.
	std::string shown_lines(std::string_view text);
}
