#pragma once
// The kinds of a module's segments and the span each one covers.
#include <array>
#include <cstddef>
#include <cstdint>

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

	// All zero for a kind that no section matched.
	struct ModuleSegment
	{
		std::uint64_t proxy_base;  // base of the module the segment belongs to
		std::uint64_t address;     // module base + the section's virtual address
		std::uint64_t size;        // the section's virtual size
	};

	using Segments = std::array<ModuleSegment, static_cast<std::size_t>(SegmentKind::total)>;
}
