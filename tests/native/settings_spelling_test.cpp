// What a settings file gives bMO2Compatibility wherever and however the key is
// written: the value, the warnings about other spellings and the prompts.
#include "tests/native/settings_files.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace
{
	using settings_files::kSaveAsUtf8;
	using settings_files::load_failure;
	using settings_files::utf16;

	// The text in UTF-32 with its byte-order mark, in either byte order.
	std::string utf32(std::u32string_view text, bool big_endian)
	{
		std::string bytes;
		for (const char32_t unit : U"\uFEFF" + std::u32string { text }) {
			for (int byte = 0; byte < 4; ++byte) {
				bytes += static_cast<char>(unit >> 8 * (big_endian ? 3 - byte : byte) & 0xFF);
			}
		}
		return bytes;
	}

	std::string misspelt(std::string_view key_where)
	{
		return fmt::format("warning: DKU_C: Parser#0: {} in Vantrel.ini is not applied: letter case counts in keys. "
		                   "Write it as bMO2Compatibility.",
		    key_where);
	}

	std::string mismatch(std::string_view value)
	{
		return fmt::format("DKU_C: Parser#0: Invalid bool input\nValue type mismatch!\nFile: Vantrel.ini\nKey: "
		                   "bMO2Compatibility, Expected: Boolean, Value: {}",
		    value);
	}

	std::string nul_at(std::size_t offset)
	{
		return load_failure(fmt::format("The file holds a NUL character at byte offset {}. {}", offset, kSaveAsUtf8));
	}

	// Other spellings first, in between and last; the exact key says true.
	constexpr std::u16string_view kAround = u"BMO2COMPATIBILITY = 0\r\n[General]\r\nbmo2compatibility = "
	                                        u"0\r\nbMO2Compatibility = 1\r\nBmo2Compatibility = 0\r\n";

	// The same lines with the line end given.
	std::string lines_ended(std::string_view end)
	{
		return fmt::format("[General]{0}bmo2compatibility = 0{0}bMO2Compatibility = 1{0}BMO2COMPATIBILITY = 0{0}", end);
	}

	const std::string kUtf8Mark = "\xEF\xBB\xBF";
	const std::string kNoBreakSpace = "\xC2\xA0";  // U+00A0 in UTF-8
	const std::string kLongComment = "; bmo2compatibility = 1 " + std::string(2 << 20, 'x');
}

TEST(SettingsSpelling, ValueWarningsAndPromptsOfEachWayOfWritingTheKey)
{
	struct Case
	{
		const char* name;
		std::string bytes;
		bool value;
		std::vector<std::string> warned;  // "key where", in order
		std::vector<std::string> details = {};
	};
	const std::vector<std::string> around_warned = { "BMO2COMPATIBILITY before any section",
		"bmo2compatibility under [General]", "Bmo2Compatibility under [General]" };
	const std::vector<std::string> lines_warned = { "bmo2compatibility under [General]",
		"BMO2COMPATIBILITY under [General]" };
	const Case cases[] = {
		{ "spaces and tabs around the exact key", "[General]\r\n \t bMO2Compatibility \t= \t1 \t\r\n", true, {} },
		{ "spaces and tabs around another spelling", "[General]\r\n\t bmo2compatibility \t=\t1 \r\n", false,
		    { "bmo2compatibility under [General]" } },
		{ "section in lower case", "[general]\r\nbMO2Compatibility = 1\r\nBMO2COMPATIBILITY = 0\r\n", true,
		    { "BMO2COMPATIBILITY under [general]" } },
		{ "section name spaced out", "[ General ]\r\nBmo2Compatibility = 1\r\n", false,
		    { "Bmo2Compatibility under [General]" } },
		{ "exact key twice, the last wins",
		    "[General]\r\nbMO2Compatibility = 1\r\nbmo2compatibility = 1\r\n"
		    "bMO2Compatibility = 0\r\n",
		    false, { "bmo2compatibility under [General]" } },
		{ "exact key in sections spelt otherwise, the last line wins",
		    "[General]\r\nbMO2Compatibility = 1\r\n[general]\r\nbMO2Compatibility = 0\r\n[General]\r\n"
		    "bMO2Compatibility = 1\r\nbmo2compatibility = 0\r\n",
		    true, { "bmo2compatibility under [General]" } },
		{ "another spelling first, the exact key under a section spelt otherwise",
		    "[general]\r\nbmo2compatibility = 0\r\n[General]\r\nbMO2Compatibility = 1\r\n", true,
		    { "bmo2compatibility under [general]" } },
		{ "exact key in other sections, applied in their order",
		    "[Zeta]\r\nbMO2Compatibility = 1\r\n[General]\r\nbMO2Compatibility = 0\r\n[Other]\r\n"
		    "bmo2compatibility = 0\r\n",
		    true, { "bmo2compatibility under [Other]" } },
		{ "another spelling alone in a later section",
		    "[General]\r\nbMO2Compatibility = 1\r\n[Zeta]\r\n"
		    "BMO2COMPATIBILITY = 0\r\n",
		    true, { "BMO2COMPATIBILITY under [Zeta]" } },
		{ "other spellings before and after the exact key",
		    kUtf8Mark + "bmo2compatibility = 1\r\n[General]\r\nBMO2COMPATIBILITY = 1\r\nbMO2Compatibility = 0\r\n"
		                "Bmo2compatibility = 1\r\n",
		    false,
		    { "bmo2compatibility before any section", "BMO2COMPATIBILITY under [General]",
		        "Bmo2compatibility under [General]" } },
		{ "UTF-16 LE", utf16(kAround, false), true, around_warned },
		{ "UTF-16 BE", utf16(kAround, true), true, around_warned },
		{ "UTF-16 LE without its byte-order mark", utf16(kAround, false).substr(2), false, {}, { nul_at(1) } },
		{ "UTF-16 BE without its byte-order mark", utf16(kAround, true).substr(2), false, {}, { nul_at(0) } },
		{ "UTF-32 LE", utf32(U"[General]\r\nbMO2Compatibility = 1\r\n", false), false, {}, { nul_at(2) } },
		{ "UTF-32 BE", utf32(U"[General]\r\nbMO2Compatibility = 1\r\n", true), false, {}, { nul_at(0) } },
		{ "UTF-8 byte-order mark before the exact key", kUtf8Mark + "bMO2Compatibility = 1\r\n", true, {} },
		{ "UTF-8 byte-order mark before another spelling", kUtf8Mark + "bmo2compatibility = 1\r\n", false,
		    { "bmo2compatibility before any section" } },
		{ "2 MB comment line first",
		    kLongComment + "\r\n[General]\r\nbmo2compatibility = 0\r\nbMO2Compatibility = 1\r\n", true,
		    { "bmo2compatibility under [General]" } },
		{ "2 MB comment line in a section", "[General]\r\n" + kLongComment + "\r\nbmo2compatibility = 1\r\n", false,
		    { "bmo2compatibility under [General]" } },
		{ "lines that are only the key",
		    "[General]\r\nbMO2Compatibility = 1\r\nbmo2compatibility\r\nbMO2Compatibility\r\n", true, {} },
		{ "CR line ends", lines_ended("\r"), true, lines_warned },
		{ "LF line ends", lines_ended("\n"), true, lines_warned },
		{ "CRLF line ends", lines_ended("\r\n"), true, lines_warned },
		{ "no line end after the last line", "[General]\r\nbmo2compatibility = 0\r\nbMO2Compatibility = 1", true,
		    { "bmo2compatibility under [General]" } },
		{ "multi-line tag on another spelling",
		    "[General]\r\nbmo2compatibility = <<<END\r\nbMO2Compatibility = 1\r\nEND\r\n", true,
		    { "bmo2compatibility under [General]" } },
		{ "multi-line tag on the exact key", "[General]\r\nbMO2Compatibility = <<<END\r\ntrue\r\nEND\r\n", false, {},
		    { mismatch("<<<END") } },
		{ "inline ; after the exact key's value", "[General]\r\nbMO2Compatibility = 1 ; on\r\n", false, {},
		    { mismatch("1 ; on") } },
		{ "inline ; after another spelling's value", "[General]\r\nbmo2compatibility = 1 ; on\r\n", false,
		    { "bmo2compatibility under [General]" } },
		{ "non-breaking space in the key", "[General]\r\nbMO2" + kNoBreakSpace + "Compatibility = 1\r\n", false, {} },
		{ "non-breaking space after the key", "[General]\r\nbMO2Compatibility" + kNoBreakSpace + "= 1\r\n", false, {} },
		{ "non-breaking space after another spelling", "[General]\r\nbmo2compatibility" + kNoBreakSpace + "= 1\r\n",
		    false, {} },
		{ "[ alone swallows the exact key", "[General]\r\nbMO2Compatibility = 0\r\n[\r\nbMO2Compatibility = 1\r\n",
		    false, {} },
		{ "[ alone swallows another spelling", "[General]\r\nbMO2Compatibility = 1\r\n[\r\nbmo2compatibility = 0\r\n",
		    true, {} },
		{ "[ without ] before the exact key",
		    "[General]\r\nbMO2Compatibility = 0\r\n[Other\r\nbMO2Compatibility = 1\r\n", true, {} },
		{ "[ without ] before another spelling",
		    "[General]\r\nbMO2Compatibility = 0\r\n[Other\r\nbmo2compatibility = 1\r\n", false,
		    { "bmo2compatibility under [Other]" } },
		{ "[ closed on the next line", "[\r\nOther]\r\nbmo2compatibility = 1\r\n", false,
		    { "bmo2compatibility under [Other]" } },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		const auto parsed = settings_files::parse_file(test.bytes);

		EXPECT_EQ(parsed.value, test.value);
		std::vector<std::string> expected;
		for (const auto& warned : test.warned) {
			expected.push_back(misspelt(warned));
		}
		EXPECT_EQ(parsed.log_lines, expected);
		EXPECT_EQ(parsed.details, test.details);
	}
}
