#include "tools/shared/shown_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShownText, OnlyWellFormedUtf8OutsideTheControlCharactersStaysAsItIs)
{
	struct Case
	{
		const char* name;
		std::string text;
		std::string shown;
	};
	const Case cases[] = {
		{ "ASCII", ".text", ".text" },
		{ "two, three and four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80" },
		{ "NUL, line break, escape", std::string { "a\0b\n\x1B[2J", 8 }, "a\\x00b\\x0A\\x1B[2J" },
		{ "the last C0 control and the first printable", "\x1F ", "\\x1F " },
		{ "DEL", "\x7F", "\\x7F" },
		{ "the C1 controls, U+0080 and U+009F", "\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F" },
		{ "U+00A0, just past them", "\xC2\xA0", "\xC2\xA0" },
		{ "a byte that starts nothing", "\xFF.bin", "\\xFF.bin" },
		{ "a character cut short", "\xE2\x82", "\\xE2\\x82" },
		{ "a character cut short before ASCII", "\xC3(", "\\xC3(" },
		{ "an overlong form", "\xC0\xAF", "\\xC0\\xAF" },
		{ "a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80" },
		{ "past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80" },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		EXPECT_EQ(tools::shown(test.text), test.shown);
	}
}

TEST(ShownText, AReportKeepsItsLineBreaksAndEscapesWhatIsInItsLines)
{
	EXPECT_EQ(tools::shown_lines("first\r\n\xFF\x1B\n\nlast\n"), "first\\x0D\n\\xFF\\x1B\n\nlast\n");
}
