#include "REL/version_text.h"

#include <gtest/gtest.h>

#include <optional>

TEST(VersionText, ReadsUpToFourDottedNumbers)
{
	using REL::Version;
	const std::pair<std::wstring_view, std::optional<Version>> cases[] = {
		{ L"1.10.31.0", Version { 1, 10, 31, 0 } },
		{ L"1.10", Version { 1, 10, 0, 0 } },
		{ L"7", Version { 7, 0, 0, 0 } },
		{ L"1.10.31.0.7", Version { 1, 10, 31, 0 } },
		{ L"1.10.31.0.not a number", Version { 1, 10, 31, 0 } },
		{ { L"1.10.31.0", 10 }, Version { 1, 10, 31, 0 } },  // the terminating NUL counted in
		// Only the low 16 bits of a part are kept.
		{ L"1.70000.65536.0", Version { 1, 4464, 0, 0 } },
		{ L"2147483647.-1.-2147483648.0", Version { 0xFFFF, 0xFFFF, 0, 0 } },
		// Leading blanks and a sign, and the number ends at the first non-digit.
		{ L" 1.+10.\t31.-0", Version { 1, 10, 31, 0 } },
		{ L"1.10b.31 beta.0", Version { 1, 10, 31, 0 } },
		// A piece that is not a number, or does not fit 32 signed bits.
		{ L"1.x.31.0", std::nullopt },
		{ L"1..31.0", std::nullopt },
		{ L"1.10.31.", std::nullopt },
		{ L"", std::nullopt },
		{ L"v1.10", std::nullopt },
		{ L"1.2147483648", std::nullopt },
		{ L"1.10.31.-2147483649", std::nullopt },
	};
	for (const auto& [text, expected] : cases) {
		const auto version = REL::parse_version_text(text);
		const auto shown = std::string { text.begin(), text.end() };
		ASSERT_EQ(version.has_value(), expected.has_value()) << shown;
		if (version) {
			EXPECT_EQ(version->string("."), expected->string(".")) << shown;
		}
	}
}
