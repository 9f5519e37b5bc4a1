#pragma once
// The addresses a block may start at to stay within a rel32 reach of a hint.
#include <cstddef>
#include <cstdint>
#include <limits>

namespace SFSE
{
	inline constexpr std::uintptr_t kRel32Reach = 0x80000000;  // 2 GiB

	constexpr std::uintptr_t align_up(std::uintptr_t address, std::size_t granularity)
	{
		if (granularity == 0) {
			return 0;
		}
		const auto rest = address % granularity;
		return rest == 0 ? address : address - rest + granularity;
	}

	constexpr std::uintptr_t align_down(std::uintptr_t address, std::size_t granularity)
	{
		return granularity == 0 ? 0 : address - address % granularity;
	}

	struct SearchWindow
	{
		std::uintptr_t lower;
		std::uintptr_t upper;
	};

	// Inward to the granularity, clamped at both ends of the address space.
	constexpr SearchWindow search_window(std::uintptr_t hint, std::size_t granularity)
	{
		constexpr auto top = std::numeric_limits<std::uintptr_t>::max();
		return {
			hint >= kRel32Reach ? align_up(hint - kRel32Reach, granularity) : 0,
			hint < top - kRel32Reach ? align_down(hint + kRel32Reach, granularity) : top,
		};
	}
}
