/*
 * Binds a Boolean setting to a parser, feeds that parser INI text or a file, and compares three
 * results: the setting's value, the prompts shown and the lines logged. Wrong values and failed
 * loads or writes are expected as prompts, while keys in the wrong letter case are expected as log
 * warnings only. The list behind prompts_seen() is shared by the whole process, so tests that read
 * it directly empty it first. Binding comes before parsing, because it stores the default and
 * decides which setting a key reaches. Tests of encodings and long values go through parse_file,
 * which hands back the value and the prompt texts together.
 */
#include "Config/config_proxy.h"
#include "Config/ini.h"
#include "tests/native/settings_files.h"
#include "tests/support/fake_prompt.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>

namespace
{
	using DKUtil::Config::detail::Boolean;
	using DKUtil::Config::detail::ConfigProxy;
	namespace fs = std::filesystem;

	// The value goes in unquoted, so an empty one leaves the key with nothing after its equals
	// sign, and a list stays one text.
	std::string general(std::string_view value)
	{
		return fmt::format("[General]\r\nbMO2Compatibility = {}\r\n", value);
	}

	// True first, then the value under a section that sorts after General.
	std::string true_then(std::string_view value)
	{
		// The tests bind with false as default, so a false result would prove little by itself.
		// After a true, it shows that the second value was really applied.
		return general("1") + fmt::format("[Other]\r\nbMO2Compatibility = {}\r\n", value);
	}

	// Spells out the whole prompt text, so wording, path and offending value are all pinned. The
	// number must come from the proxy that parsed, since another proxy has another number.
	std::string mismatch(std::uint32_t parser, std::string_view value)
	{
		return fmt::format("DKU_C: Parser#{}: Invalid bool input\nValue type mismatch!\nFile: "
		                   "Data\\SFSE\\Plugins\\Vantrel.ini\nKey: bMO2Compatibility, Expected: Boolean, Value: {}",
		    parser, value);
	}

	// Keeps the order in which the prompts were shown, so comparing the result with a list also
	// checks their count and order.
	std::vector<std::string> details()
	{
		std::vector<std::string> texts;
		for (const auto& seen : prompts_seen()) {
			texts.push_back(seen.detail);
		}
		return texts;
	}

	// The list of prompts outlives a test, so the constructor empties it. The proxy and the
	// setting start out unbound: a test chooses the default itself, or leaves the proxy aside and
	// builds its own parser.
	class Settings : public ::testing::Test
	{
	protected:
		Settings() { prompts_seen().clear(); }

		ConfigProxy proxy { "Vantrel.ini" };
		Boolean setting { "bMO2Compatibility", "General" };
	};
}

// The setting is bound to General with false as default. A text that is no boolean leaves the
// value as it was and is reported; a key that is absent or in another letter case leaves it too,
// but without a prompt.
TEST(ConfigParse, ValueTextsAndWhereTheKeyStands)
{
	struct Case
	{
		const char* name;
		std::string text;
		bool value;
		std::vector<std::string> mismatched;  // value texts reported, in order
	};
	// The key alone selects the setting, whatever section it stands in. Sections are applied in
	// sorted order, not file order, and the last value wins: with false under General and true
	// under Other the result is true, even if Other comes first in the file. The sort ignores
	// letter case, so alpha = 1 comes before Zeta = 0 and the result is false; by character code Z
	// would precede a and the result would be true. Within one section, the last of two equal keys
	// counts.
	const Case cases[] = {
		{ "one", general("1"), true, {} },
		{ "true", general("true"), true, {} },
		{ "TRUE", general("TRUE"), true, {} },
		{ "tRuE", general("tRuE"), true, {} },
		{ "zero", true_then("0"), false, {} },
		{ "false", true_then("false"), false, {} },
		{ "FALSE", true_then("FALSE"), false, {} },
		{ "fAlSe", true_then("fAlSe"), false, {} },
		{ "yes", general("yes"), false, { "yes" } },
		{ "on", general("on"), false, { "on" } },
		{ "two", general("2"), false, { "2" } },
		{ "double zero", general("00"), false, { "00" } },
		{ "empty value", general(""), false, { "" } },
		{ "a list", general("true, false"), false, { "true, false" } },
		{ "true cut short", general("tru"), false, { "tru" } },
		{ "false run on", general("falsey"), false, { "falsey" } },
		{ "mismatch keeps the earlier value", true_then("yes"), true, { "yes" } },
		{ "mismatch, then a valid key", general("yes") + "[Other]\r\nbMO2Compatibility = 1\r\n", true, { "yes" } },
		{ "key in lower case", "[General]\r\nbmo2compatibility = true\r\n", false, {} },
		{ "key in upper case, bad value", "[General]\r\nBMO2COMPATIBILITY = yes\r\n", false, {} },
		{ "key under another section", "[Other]\r\nbMO2Compatibility = true\r\n", true, {} },
		{ "section in lower case", "[general]\r\nbMO2Compatibility = true\r\n", true, {} },
		{ "key before any section", "bMO2Compatibility = true\r\n", true, {} },
		{ "false under General, true under Other", general("false") + "[Other]\r\nbMO2Compatibility = true\r\n", true,
		    {} },
		{ "Other first in the file", "[Other]\r\nbMO2Compatibility = true\r\n" + general("false"), true, {} },
		{ "sections sort without letter case",
		    "[alpha]\r\nbMO2Compatibility = 1\r\n[Zeta]\r\nbMO2Compatibility = 0\r\n", false, {} },
		{ "twice in a section, true last", "[General]\r\nbMO2Compatibility = 0\r\nbMO2Compatibility = 1\r\n", true,
		    {} },
		{ "twice in a section, false last", "[General]\r\nbMO2Compatibility = 1\r\nbMO2Compatibility = 0\r\n", false,
		    {} },
		{ "empty", "", false, {} },
		{ "without the key", "[General]\r\nOther = 1\r\n", false, {} },
		{ "line feeds only", "[General]\nbMO2Compatibility = true\n", true, {} },
		{ "byte-order mark", "\xEF\xBB\xBF" + general("true"), true, {} },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		prompts_seen().clear();
		// A new proxy for each row keeps the values and sections of the row before out of this
		// one. It also takes a new parser number, which is why the expected text asks for GetId().
		ConfigProxy proxy { "Vantrel.ini" };
		Boolean setting { "bMO2Compatibility", "General" };
		// This must precede Parse: a setting that is not bound is not reached, and binding
		// afterwards would overwrite the parsed value with the default.
		proxy.BindSetting(setting, false);

		proxy.GetParser().Parse(test.text.c_str());

		EXPECT_EQ(setting.GetData(), test.value);
		std::vector<std::string> expected;
		for (const auto& value : test.mismatched) {
			expected.push_back(mismatch(proxy.GetId(), value));
		}
		// For rows without mismatches the expected list is empty, so this also proves that no
		// prompt appeared.
		EXPECT_EQ(details(), expected);
		for (const auto& seen : prompts_seen()) {
			// Only the part that names the method is looked for, so the rest of the signature is
			// free to differ between compilers.
			EXPECT_NE(seen.function.find("Ini::err_mismatch("), std::string::npos) << seen.function;
		}
	}
}

TEST(ConfigProxy, EachTakesTheNextParserNumberAndItsPathBelowThePluginsFolder)
{
	const ConfigProxy first { "A.ini" };
	const ConfigProxy second { "B.ini" };
	// Only the difference is fixed. The numbers themselves depend on how many proxies other tests
	// in the process have built before.
	EXPECT_EQ(second.GetId(), first.GetId() + 1);
	EXPECT_EQ(first.GetFilePath(), "Data\\SFSE\\Plugins\\A.ini");
	EXPECT_EQ(second.GetFilePath(), "Data\\SFSE\\Plugins\\B.ini");
}

TEST_F(Settings, BindingGivesTheDefaultAndKeepsTheFirstSettingOfAKey)
{
	// It has the same key as the fixture's setting but another section, which does not make it a
	// separate binding. It still receives its default.
	Boolean other { "bMO2Compatibility", "Other" };
	proxy.BindSetting(setting, true);
	proxy.BindSetting(other, true);
	EXPECT_TRUE(setting.GetData());
	EXPECT_TRUE(other.GetData());

	proxy.GetParser().Parse(general("0").c_str());
	EXPECT_FALSE(setting.GetData());
	EXPECT_TRUE(other.GetData());  // never bound: the key already was

	// Binding the same setting again puts the default back over the parsed false.
	proxy.BindSetting(setting, true);
	EXPECT_TRUE(setting.GetData());
}

// A null text makes Parse read the file at its path. When that fails, the default from the binding
// stays and exactly one prompt tells why.
TEST_F(Settings, MissingFileReportsTheLoadFailureWithItsErrno)
{
	proxy.BindSetting(setting, false);
	proxy.GetParser().Parse(nullptr);  // natively no Data\SFSE\Plugins\Vantrel.ini exists

	EXPECT_FALSE(setting.GetData());
	ASSERT_EQ(prompts_seen().size(), 1u);
	EXPECT_EQ(prompts_seen()[0].detail,
	    fmt::format(
	        "DKU_C: Parser#{}: Loading failed! -> Data\\SFSE\\Plugins\\Vantrel.ini\nerrno {}", proxy.GetId(), ENOENT));
	EXPECT_NE(prompts_seen()[0].function.find("Ini::Parse("), std::string::npos) << prompts_seen()[0].function;
}

TEST_F(Settings, FileIsReadWholeFromItsPath)
{
	const auto folder = test_files::folder(VANTREL_SCRATCH_DIR);
	const auto path = folder / "Vantrel.ini";
	test_files::write_file(path, "\xEF\xBB\xBF; comment\r\n[Other]\r\nbMO2Compatibility = TRUE\r\n");
	// ConfigProxy puts the plugins folder before a file name, so the parser is built directly here
	// to read from the scratch folder. The map entry does the work of BindSetting, except that no
	// default is stored.
	DKUtil::Config::detail::BindingMap map;
	map.try_emplace(setting.GetKey(), &setting, setting.GetSection());
	DKUtil::Config::detail::Ini ini { 7, path.string(), map };

	ini.Parse(nullptr);

	EXPECT_TRUE(setting.GetData());
	EXPECT_TRUE(prompts_seen().empty());
}

TEST_F(Settings, GenerateWritesTheCurrentValueUnderTheBoundSection)
{
	const auto folder = test_files::folder(VANTREL_SCRATCH_DIR);
	proxy.BindSetting(setting, false);
	// Set after binding, so that the value differs from the default and the output proves that
	// Generate reads the setting as it is now.
	setting.SetData(true);

	proxy.GetParser().Generate();
	proxy.GetParser().Write((folder / "out.ini").string());

	// Nothing was parsed before, so the file starts without a byte-order mark. The section comes
	// from the setting, since no text supplied one.
	EXPECT_EQ(
	    test_files::read_file(folder / "out.ini"), "[General]" SI_NEWLINE_A "bMO2Compatibility = true" SI_NEWLINE_A);
	EXPECT_TRUE(prompts_seen().empty());
}

TEST_F(Settings, GenerateReplacesWhatTheParserHeld)
{
	const auto folder = test_files::folder(VANTREL_SCRATCH_DIR);
	proxy.BindSetting(setting, false);
	// The text holds a foreign section and a foreign key beside the bound one. Generate must drop
	// both, and the value read as 1 comes back as true.
	proxy.GetParser().Parse("[Other]\r\nKey = 1\r\n[General]\r\nbMO2Compatibility = 1\r\nMore = 2\r\n");

	proxy.GetParser().Generate();
	proxy.GetParser().Write((folder / "out.ini").string());

	// Parsing switched the store to UTF-8, which saves a byte-order mark first.
	EXPECT_EQ(test_files::read_file(folder / "out.ini"),
	    SI_UTF8_SIGNATURE "[General]" SI_NEWLINE_A "bMO2Compatibility = true" SI_NEWLINE_A);
}

TEST_F(Settings, WriteFailureReportsTheErrno)
{
	const auto folder = test_files::folder(VANTREL_SCRATCH_DIR);
	proxy.BindSetting(setting, false);
	proxy.GetParser().Generate();
	// The folder is never created, so opening the file fails with ENOENT. Write must report that
	// and not create the folder itself.
	proxy.GetParser().Write((folder / "missing" / "out.ini").string());

	EXPECT_FALSE(fs::exists(folder / "missing"));
	ASSERT_EQ(prompts_seen().size(), 1u);
	EXPECT_EQ(prompts_seen()[0].detail,
	    fmt::format("DKU_C: Parser#{}: Writing file failed!\nerrno {}", proxy.GetId(), ENOENT));
	EXPECT_NE(prompts_seen()[0].function.find("Ini::Write("), std::string::npos) << prompts_seen()[0].function;
}

namespace
{
	using settings_files::kSaveAsUtf8;
	using settings_files::load_failure;
	using settings_files::parse_file;
	using settings_files::utf16;
}

// A file that cannot be decoded, or that holds a NUL, is refused as a whole: the value stays false
// although the text sets it to true, and the one prompt gives the position and the advice to save
// as UTF-8.
TEST(ConfigFile, TextEncodings)
{
	using namespace std::string_literals;
	const std::u16string on = u"[General]\r\nbMO2Compatibility = true\r\n";
	struct Case
	{
		const char* name;
		// The row with a NUL byte before the key needs the s suffix on its literal; without it the
		// string would end at the NUL and the row would test only the section line.
		std::string bytes;
		bool value;
		std::vector<std::string> details;
	};
	// Offsets count bytes of the file from its start, byte-order mark included. "[General]\r\n"
	// has 11 characters, so what follows it stands at byte 11 in plain text and at 2 + 2 * 11 = 24
	// in UTF-16. The text in "on" has 37 characters, so the stray byte after it stands at 2 + 2 *
	// 37 = 76.
	const Case cases[] = {
		{ "UTF-16 LE", utf16(on, false), true, {} },
		{ "UTF-16 BE", utf16(on, true), true, {} },
		{ "UTF-16 with a character beyond U+FFFF in a comment",
		    utf16(u"; \U0001F600\r\n[General]\r\nbMO2Compatibility = 1\r\n", false), true, {} },
		{ "UTF-16 value outside ASCII, shown as UTF-8",
		    utf16(u"[General]\r\nbMO2Compatibility = \u0434\u0430\r\n", true), false,
		    { "DKU_C: Parser#0: Invalid bool input\nValue type mismatch!\nFile: Vantrel.ini\nKey: bMO2Compatibility, "
		      "Expected: Boolean, Value: \xD0\xB4\xD0\xB0" } },
		{ "UTF-16 of an odd length", utf16(on, false) + "\x0A", false,
		    { load_failure(
		        fmt::format("The file starts as UTF-16 text, but byte offset {} holds no UTF-16 character. {}",
		            2 + 2 * on.size(), kSaveAsUtf8)) } },
		{ "UTF-16 with a lone surrogate", utf16(u"[General]\r\n\xD800 = 1\r\n", false), false,
		    { load_failure(fmt::format(
		        "The file starts as UTF-16 text, but byte offset 24 holds no UTF-16 character. {}", kSaveAsUtf8)) } },
		{ "UTF-16 with a NUL", utf16(u"[General]\r\n"s + u'\0' + u"bMO2Compatibility = true\r\n", false), false,
		    { load_failure(fmt::format("The file holds a NUL character at byte offset 24. {}", kSaveAsUtf8)) } },
		{ "NUL byte before the key", "[General]\r\n\0bMO2Compatibility = true\r\n"s, false,
		    { load_failure(fmt::format("The file holds a NUL character at byte offset 11. {}", kSaveAsUtf8)) } },
		{ "NUL byte after the key", general("true") + '\0', false,
		    { load_failure(fmt::format(
		        "The file holds a NUL character at byte offset {}. {}", general("true").size(), kSaveAsUtf8)) } },
		{ "UTF-8 outside ASCII", "; \xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80\r\n" + general("true"), true, {} },
		{ "Windows-1252 text",
		    "; Gr\xF6\xDF"
		    "e\r\n" +
		        general("true"),
		    false,
		    { load_failure(
		        fmt::format("The file is not UTF-8 text: byte offset 4 holds no UTF-8 character. {}", kSaveAsUtf8)) } },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		const auto parsed = parse_file(test.bytes);
		EXPECT_EQ(parsed.value, test.value);
		EXPECT_EQ(parsed.details, test.details);
	}
}

// The key's line is well formed and the bad bytes stand in a comment, yet the value stays false:
// one bad sequence refuses the whole file. The samples include stray continuation bytes, overlong
// forms, a surrogate, values above U+10FFFF and sequences cut short.
TEST(ConfigFile, MalformedUtf8IsReportedWhereItStarts)
{
	for (const std::string_view bad : { "\x80", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xED\xA0\x80",
	         "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xC3", "\xE2\x82", "\xC3\x28" }) {
		SCOPED_TRACE(::testing::PrintToString(std::string { bad }));
		const auto parsed = parse_file("[General]\r\nbMO2Compatibility = true\r\n; " + std::string { bad } + "\r\n");
		EXPECT_FALSE(parsed.value);
		// The two lines before the comment take 37 bytes and "; " takes 2, hence 39. For a
		// sequence that breaks off at a later byte, the offset is still that of its first byte.
		EXPECT_EQ(parsed.details,
		    (std::vector { load_failure(fmt::format(
		        "The file is not UTF-8 text: byte offset 39 holds no UTF-8 character. {}", kSaveAsUtf8)) }));
	}
}

TEST(ConfigParse, KeyThatDiffersOnlyInLetterCaseIsNotAppliedAndIsNamedInAWarning)
{
	const LogCapture log;
	ConfigProxy proxy { "Vantrel.ini" };
	Boolean setting { "bMO2Compatibility", "General" };
	proxy.BindSetting(setting, false);
	prompts_seen().clear();

	// The key that lacks its last letter gets no warning, since it differs in more than letter
	// case. The value "yes" raises no mismatch prompt either, because a key that is not applied
	// has its value left unchecked.
	proxy.GetParser().Parse("Bmo2Compatibility = 1\r\n[General]\r\nbmo2compatibility = true\r\nbMO2Compatibilit = "
	                        "true\r\n[Other]\r\nBMO2COMPATIBILITY = yes\r\n");

	EXPECT_FALSE(setting.GetData());
	EXPECT_TRUE(prompts_seen().empty());
	const auto warning = [&](std::string_view key, std::string_view where) {
		return fmt::format("warning: DKU_C: Parser#{}: {} {} in Data\\SFSE\\Plugins\\Vantrel.ini is not applied: "
		                   "letter case counts in keys. Write it as bMO2Compatibility.",
		    proxy.GetId(), key, where);
	};
	EXPECT_EQ(log.lines(),
	    (std::vector { warning("Bmo2Compatibility", "before any section"),
	        warning("bmo2compatibility", "under [General]"), warning("BMO2COMPATIBILITY", "under [Other]") }));
}

// Other spellings change nothing, whether they stand before or after the exact key, and each one
// that has a value is warned about. In the rows where the exact key is true, a false under another
// spelling would show if it were applied.
TEST(ConfigParse, ExactlySpelledKeyDecidesWhereverOtherSpellingsStand)
{
	struct Case
	{
		const char* name;
		std::string text;
		bool value;
		std::vector<std::string> warned;  // "key where", in order
	};
	// Blanks around keys and section names are trimmed before they are compared or named, so "[
	// General ]" is reported as General. A warning keeps the file's own spelling of the section,
	// as with [general]. In the spaced-out row only the exact key's 0 counts, although two other
	// spellings say 1.
	const Case cases[] = {
		{ "exact false, then lower case true", "[General]\r\nbMO2Compatibility = false\r\nbmo2compatibility = true\r\n",
		    false, { "bmo2compatibility under [General]" } },
		{ "lower case false, then exact true", "[General]\r\nbmo2compatibility = false\r\nbMO2Compatibility = true\r\n",
		    true, { "bmo2compatibility under [General]" } },
		{ "exact true, then lower case false", "[General]\r\nbMO2Compatibility = true\r\nbmo2compatibility = false\r\n",
		    true, { "bmo2compatibility under [General]" } },
		{ "lower case true, then exact false", "[General]\r\nbmo2compatibility = true\r\nbMO2Compatibility = false\r\n",
		    false, { "bmo2compatibility under [General]" } },
		{ "other spellings on both sides, spaced out",
		    "\xEF\xBB\xBF BMO2COMPATIBILITY=1\r\n[ General ]\r\n\tBmo2compatibility \t=  0 \r\nbMO2Compatibility = "
		    "0\r\nbmo2Compatibility = 1\r\n",
		    false,
		    { "BMO2COMPATIBILITY before any section", "Bmo2compatibility under [General]",
		        "bmo2Compatibility under [General]" } },
		{ "under a section spelt otherwise",
		    "[General]\r\nbMO2Compatibility = 1\r\n[general]\r\nBMO2Compatibility = 0\r\n", true,
		    { "BMO2Compatibility under [general]" } },
		{ "carriage returns only", "[General]\rbmo2compatibility = false\rbMO2Compatibility = true\r", true,
		    { "bmo2compatibility under [General]" } },
		{ "comments and lines without a value are no keys",
		    "[General]\r\n; bmo2compatibility = 0\r\n  # BMO2COMPATIBILITY = "
		    "0\r\nbmo2compatibility\r\nbMO2Compatibility = 1\r\n",
		    true, {} },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		// Created for each row, so the lines compared at the end are this row's own.
		const LogCapture log;
		ConfigProxy proxy { "Vantrel.ini" };
		Boolean setting { "bMO2Compatibility", "General" };
		proxy.BindSetting(setting, false);
		prompts_seen().clear();

		proxy.GetParser().Parse(test.text.c_str());

		EXPECT_EQ(setting.GetData(), test.value);
		EXPECT_TRUE(prompts_seen().empty());
		std::vector<std::string> expected;
		for (const auto& warned : test.warned) {
			expected.push_back(fmt::format("warning: DKU_C: Parser#{}: {} in Data\\SFSE\\Plugins\\Vantrel.ini is not "
			                               "applied: letter case counts in keys. Write it as bMO2Compatibility.",
			    proxy.GetId(), warned));
		}
		EXPECT_EQ(log.lines(), expected);
	}
}

// The limit counts characters, not bytes, and a shortened value ends in an ellipsis. A value of
// exactly 200 characters is shown whole, without one.
TEST(ConfigParse, MismatchShowsAtMostTheFirst200CharactersOfTheValue)
{
	const std::string ellipsis = "\xE2\x80\xA6";
	const std::string two_bytes = "\xC3\xA4";
	struct Case
	{
		const char* name;
		std::string value;
		std::string shown;
	};
	const Case cases[] = {
		{ "200 characters", std::string(200, 'x'), std::string(200, 'x') },
		{ "201 characters", std::string(201, 'x'), std::string(200, 'x') + ellipsis },
		{ "1 MB", std::string(1 << 20, 'x'), std::string(200, 'x') + ellipsis },
		{ "two-byte characters, cut between them",
		    [&] {
		        // 300 characters of two bytes make 600 bytes. A limit in bytes would stop after
		        // 100 characters, while the expected text keeps 200 characters, or 400 bytes,
		        // before the ellipsis.
		        std::string value;
		        for (int i = 0; i < 300; ++i) {
			        value += two_bytes;
		        }
		        return value;
		    }(),
		    [&] {
		        std::string shown;
		        for (int i = 0; i < 200; ++i) {
			        shown += two_bytes;
		        }
		        return shown + ellipsis;
		    }() },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		const auto parsed = parse_file(general(test.value));
		EXPECT_FALSE(parsed.value);
		// The text is written out here because mismatch() names the path below the plugins folder,
		// whereas parse_file reports the bare file name and parser number 0.
		EXPECT_EQ(parsed.details,
		    (std::vector { fmt::format("DKU_C: Parser#0: Invalid bool input\nValue type mismatch!\nFile: "
		                               "Vantrel.ini\nKey: bMO2Compatibility, Expected: Boolean, Value: {}",
		        test.shown) }));
	}
}
