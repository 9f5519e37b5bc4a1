#pragma once
// The x64 unwind info's header as the exception directory's entries point at
// it, and where a chained part names the entry it belongs to.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace REL::pe
{
	inline constexpr std::size_t kRuntimeFunctionSize = 12;  // begin, end, unwind info (RVAs)
	inline constexpr std::size_t kUnwindHeaderSize = 4;      // version and flags, prolog size, code count, frame

	constexpr unsigned unwind_version(std::uint8_t first) noexcept
	{
		return first & 0x7U;
	}

	// From the header's first byte and its count of unwind codes: where the
	// entry of the part it is chained to lies, from the info's start, or none
	// when it is not chained (UNW_FLAG_CHAININFO clear).
	constexpr std::optional<std::size_t> chained_entry_offset(std::uint8_t first, std::uint8_t code_count) noexcept
	{
		constexpr unsigned kChainInfo = 0x4;
		if (!((first >> 3U) & kChainInfo)) {
			return std::nullopt;
		}
		// The codes are kept in pairs.
		return kUnwindHeaderSize + 2 * ((code_count + 1U) & ~1U);
	}
}
