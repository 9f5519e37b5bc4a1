#pragma once
// The kinds of a module's segments, their names, and the span each one covers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace REL
{
	// The order is the order in which a section is matched against the kinds.
	enum class SegmentKind
	{
		text_exec,
		idata,
		rdata,
		data,
		pdata,
		tls,
		text_write,
		gfids,
		total
	};

	// The kind's name as the module descriptor calls it.
	constexpr std::string_view segment_name(SegmentKind kind) noexcept
	{
		constexpr std::string_view kNames[] = { "text_exec", "idata", "rdata", "data", "pdata", "tls", "text_write",
			"gfids" };
		static_assert(std::size(kNames) == static_cast<std::size_t>(SegmentKind::total));
		return kNames[static_cast<std::size_t>(kind)];
	}

	// All zero for a kind that no section matched.
	struct ModuleSegment
	{
		std::uint64_t proxy_base;  // base of the module the segment belongs to
		std::uint64_t address;     // module base + the section's virtual address
		std::uint64_t size;        // the section's virtual size
		std::uint32_t protection;  // the page protection the section declares
	};

	using Segments = std::array<ModuleSegment, static_cast<std::size_t>(SegmentKind::total)>;
}
