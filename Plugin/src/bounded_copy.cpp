/*
 * Checks the destination, then the length, and only then copies, so text arrives whole or not at
 * all.
 */
#include "Plugin/src/bounded_copy.h"

#include <cerrno>
#include <cstring>

int CopyBounded(char* destination, std::uint64_t size, std::string_view text) noexcept
{
	if (!destination || size == 0) {
		return EINVAL;
	}
	// Equality is refused too, as the NUL needs a byte: 260 bytes hold at most 259 characters.
	if (text.size() >= size) {
		destination[0] = '\0';
		return ERANGE;
	}
	std::memcpy(destination, text.data(), text.size());
	destination[text.size()] = '\0';
	return 0;
}
