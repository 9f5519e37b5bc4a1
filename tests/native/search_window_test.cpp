#include "SFSE/patch/search_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace
{
	constexpr std::size_t kGranularity = 0x10000;

	struct WindowCase
	{
		const char* what;
		std::uintptr_t hint;
		std::uintptr_t lower;
		std::uintptr_t upper;
	};

	class SearchWindowCases : public testing::TestWithParam<WindowCase>
	{
	};
}

TEST_P(SearchWindowCases, SpansTwoGigabytesEachWayInsideTheGranularity)
{
	const auto& c = GetParam();
	const auto window = SFSE::search_window(c.hint, kGranularity);
	EXPECT_EQ(window.lower, c.lower) << std::hex << window.lower;
	EXPECT_EQ(window.upper, c.upper) << std::hex << window.upper;
}

INSTANTIATE_TEST_SUITE_P(Hints, SearchWindowCases,
    testing::Values(WindowCase { "on the granularity", 0x7FF6'0000'0000, 0x7FF5'8000'0000, 0x7FF6'8000'0000 },
        WindowCase { "one past it rounds inward", 0x7FF6'0000'0001, 0x7FF5'8001'0000, 0x7FF6'8000'0000 },
        WindowCase { "one before it rounds inward", 0x7FF5'FFFF'FFFF, 0x7FF5'8000'0000, 0x7FF6'7FFF'0000 },
        WindowCase { "exactly 2 GiB", 0x8000'0000, 0, 0x1'0000'0000 },
        WindowCase { "below 2 GiB", 0x7FFF'FFFF, 0, 0xFFFF'0000 }, WindowCase { "null", 0, 0, 0x8000'0000 },
        WindowCase {
            "last hint with an upper end", 0xFFFF'FFFF'7FFF'FFFE, 0xFFFF'FFFF'0000'0000, 0xFFFF'FFFF'FFFF'0000 },
        WindowCase {
            "near the top does not wrap", 0xFFFF'FFFF'FFFF'0000, 0xFFFF'FFFF'7FFF'0000, 0xFFFF'FFFF'FFFF'FFFF }),
    [](const auto& info) {
	    std::string name = info.param.what;
	    std::ranges::replace_if(
	        name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
	    return name;
    });

TEST(SearchWindow, AlignmentKeepsMultiplesAndIsZeroWithoutAGranularity)
{
	EXPECT_EQ(SFSE::align_up(0x20000, kGranularity), 0x20000u);
	EXPECT_EQ(SFSE::align_up(0x20001, kGranularity), 0x30000u);
	EXPECT_EQ(SFSE::align_down(0x2FFFF, kGranularity), 0x20000u);
	EXPECT_EQ(SFSE::align_up(0x20001, 0), 0u);
	EXPECT_EQ(SFSE::align_down(0x20001, 0), 0u);
}
