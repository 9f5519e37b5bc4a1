#pragma once
// A jump through a table of 32-bit entries, read back from the jump along the
// paths of its function found so far: the lea that gives the entries' base,
// the load of the entry, and the compare and branch that bound the index.
#include "REL/pe_image.h"
#include "tools/port/x86_instruction.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace port
{
	// What the reader asks of a function's paths.
	class KnownPaths
	{
	public:
		struct Way
		{
			std::uint64_t from;
			bool by_branch;  // or by falling through
		};

		virtual ~KnownPaths() = default;

		// An instruction the paths reach.
		[[nodiscard]] virtual x86::Decoded decoded(std::uint64_t rva) const = 0;
		// Every reached instruction that leads to this one; none where it begins a part, which is
		// entered from outside the function as well.
		[[nodiscard]] virtual std::optional<std::vector<Way>> ways_into(std::uint64_t rva) const = 0;
		[[nodiscard]] virtual bool in_parts(std::uint64_t rva) const = 0;
		// Outside the parts, or inside one where no reached instruction and no other table lies.
		[[nodiscard]] virtual bool may_hold_table(std::uint64_t begin, std::uint64_t end) const = 0;
	};

	// The table of the common compiler forms that the indirect jump at the RVA reads, if the paths
	// show all of it.
	std::optional<JumpTable> read_jump_table(const REL::PeImage& image, const KnownPaths& paths, std::uint64_t jump);
}
