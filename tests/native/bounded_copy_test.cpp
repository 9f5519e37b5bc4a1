/*
 * Calls CopyBounded on a destination filled with '#', so that the bytes on both sides of the given
 * size show what the call wrote and what it left alone.
 */
#include "Plugin/src/bounded_copy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

TEST(BoundedCopy, CopiesWhatFitsAndNeverWritesPastTheSize)
{
	struct Case
	{
		std::uint64_t size;
		std::string_view text;
		int result;
		std::string written;  // the destination up to its size
	};
	const Case cases[] = {
		{ 8, "C:\\Game\\", ERANGE, '\0' + std::string(7, '#') },  // 8 characters need 9
		{ 9, "C:\\Game\\", 0, std::string { "C:\\Game\\" } + '\0' },
		{ 1, "", 0, std::string(1, '\0') },
		{ 1, "x", ERANGE, std::string(1, '\0') },
	};
	for (const auto& c : cases) {
		// The 32 bytes exceed the sizes in the table, so a write past the size lands in the
		// checked tail and shows as a missing '#'.
		std::string buffer(32, '#');
		EXPECT_EQ(CopyBounded(buffer.data(), c.size, c.text), c.result) << c.text << " into " << c.size;
		EXPECT_EQ(buffer.substr(0, c.size), c.written.substr(0, c.size)) << c.text << " into " << c.size;
		EXPECT_EQ(buffer.substr(c.size), std::string(32 - c.size, '#')) << "wrote past " << c.size;
	}
}

TEST(BoundedCopy, RefusesADestinationItCannotWriteEvenANulTo)
{
	char buffer[4] = { '#', '#', '#', '#' };
	EXPECT_EQ(CopyBounded(nullptr, 4, "x"), EINVAL);
	EXPECT_EQ(CopyBounded(buffer, 0, "x"), EINVAL);
	EXPECT_EQ(buffer[0], '#');
}
