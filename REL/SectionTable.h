#pragma once
#include "REL/Segment.h"

#include <cstddef>
#include <cstdint>

namespace REL
{
	// The segments of the PE image whose headers start at `image` and which is
	// mapped at `base`, from its first eight section headers.
	Segments read_segments(const std::byte* image, std::uint64_t base);
}
