/*
 * Formats the four parts in decimal, reusing argument 0 as the separator between them.
 */
#include "REL/version.h"

#include <fmt/format.h>

namespace REL
{
	std::string Version::string(std::string_view separator) const
	{
		return fmt::format("{1}{0}{2}{0}{3}{0}{4}", separator, major, minor, patch, build);
	}
}
