#include "REL/version.h"

#include <gtest/gtest.h>

TEST(Version, PacksEachPartIntoItsBits)
{
	EXPECT_EQ((REL::Version { 1, 10, 31, 0 }.pack()), 0x010A01F0u);
	// The plugin's own version number only keeps its low 8 bits in the major byte.
	EXPECT_EQ((REL::Version { 20400, 0, 0, 0 }.pack()), 0xB0000000u);
	EXPECT_EQ((REL::Version { 0x1FF, 0x1FF, 0x1FFF, 0x1F }.pack()), 0xFFFFFFFFu);
}

TEST(Version, WritesPartsWithTheSeparator)
{
	EXPECT_EQ((REL::Version { 1, 10, 31, 0 }.string(".")), "1.10.31.0");
	EXPECT_EQ((REL::Version { 1, 10, 31, 0 }.string("-")), "1-10-31-0");
}
