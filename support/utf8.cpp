/*
 * Takes the length and the second byte's permitted range from the lead byte, then checks the bytes
 * that follow.
 */
#include "support/utf8.h"

std::optional<std::size_t> utf8_length(std::string_view text)
{
	const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
	const auto lead = byte(0);
	std::size_t length;
	unsigned char low = 0x80;  // the second byte's range
	unsigned char high = 0xBF;
	if (lead < 0x80) {
		return 1;
	} else if (lead >= 0xC2 && lead <= 0xDF) {
		length = 2;
	} else if (lead >= 0xE0 && lead <= 0xEF) {
		length = 3;
		// E0 80 would start an overlong form, and ED A0 80 would be the surrogate U+D800.
		low = lead == 0xE0 ? 0xA0 : 0x80;
		high = lead == 0xED ? 0x9F : 0xBF;
	} else if (lead >= 0xF0 && lead <= 0xF4) {
		length = 4;
		// F0 80 would be overlong, and F4 90 80 80 would be U+110000.
		low = lead == 0xF0 ? 0x90 : 0x80;
		high = lead == 0xF4 ? 0x8F : 0xBF;
	} else {
		return std::nullopt;
	}
	// The size is tested first, so a cut-off character is never read past its end.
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
