#pragma once
// The segments a module's section headers give.
#include "REL/pe_headers.h"
#include "REL/segment.h"
#include "support/error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace REL
{
	namespace pe
	{
		// One for each segment kind, however many sections the module has.
		inline constexpr std::size_t kExaminedSections = 8;
	}

	// The segment a section stands for, the kinds tried in their order.
	std::optional<SegmentKind> segment_kind(const pe::SectionHeader& section);

	// The segments of a module mapped at `base`, from its first eight sections;
	// a later section of a kind replaces an earlier one.
	Segments segments_of(std::span<const pe::SectionHeader> sections, std::uint64_t base);

	// The segments of the module mapped at `base`, from its first eight section
	// headers, read from its headers as they lie in memory.
	Result<Segments> read_segments(std::span<const std::byte> headers, std::uint64_t base);
}
