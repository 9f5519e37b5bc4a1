#include "Plugin/src/site_check.h"

#include <gtest/gtest.h>

TEST(SiteCheck, LiesInCodeTakesEveryCallWhoseFiveBytesAreInsideTheSegment)
{
	constexpr std::uint64_t kBase = 0x140000000;
	constexpr std::uint64_t kStart = kBase + 0x1000;
	const REL::ModuleSegment code { kBase, kStart, 0x2000, 0x20 };
	const auto end = kStart + code.size;
	struct Case
	{
		const char* what;
		REL::ModuleSegment segment;
		std::uint64_t address;
		bool inside;
	};
	const Case cases[] = {
		{ "at the segment's start", code, kStart, true },
		{ "its five bytes end at the segment's end", code, end - 5, true },
		{ "one byte later", code, end - 4, false },
		{ "one byte before the segment", code, kStart - 1, false },
		{ "a segment of exactly five bytes", { kBase, kStart, 5, 0x20 }, kStart, true },
		{ "a segment shorter than five bytes", { kBase, kStart, 4, 0x20 }, kStart, false },
	};
	for (const auto& c : cases) {
		EXPECT_EQ(LiesInCode(c.segment, c.address), c.inside) << c.what;
	}
}
