#pragma once
// The system's page protections (PAGE_*), as a section declares them and as a
// writer of code finds them.
#include <cstdint>

namespace REL
{
	inline constexpr std::uint32_t kPageNoAccess = 0x01;
	inline constexpr std::uint32_t kPageReadOnly = 0x02;
	inline constexpr std::uint32_t kPageReadWrite = 0x04;
	inline constexpr std::uint32_t kPageWriteCopy = 0x08;
	inline constexpr std::uint32_t kPageExecute = 0x10;
	inline constexpr std::uint32_t kPageExecuteRead = 0x20;
	inline constexpr std::uint32_t kPageExecuteReadWrite = 0x40;
	inline constexpr std::uint32_t kPageExecuteWriteCopy = 0x80;

	// Stores are allowed; the modifiers above the low byte (guard, caching) do not matter.
	constexpr bool writable(std::uint32_t protection) noexcept
	{
		constexpr std::uint32_t kWritable =
		    kPageReadWrite | kPageWriteCopy | kPageExecuteReadWrite | kPageExecuteWriteCopy;
		return protection & kWritable;
	}
}
