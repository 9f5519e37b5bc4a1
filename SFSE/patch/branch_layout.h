#pragma once
// The two instructions the trampoline writes, byte for byte.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace SFSE
{
	// jmp qword ptr [rip+0], the destination right after it:
	// FF 25 00 00 00 00 d0 d1 d2 d3 d4 d5 d6 d7
	struct [[gnu::packed]] JumpStub
	{
		std::uint8_t opcode[2] = { 0xFF, 0x25 };
		std::int32_t displacement = 0;
		std::uint64_t destination;
	};
	static_assert(sizeof(JumpStub) == 14);
	static_assert(offsetof(JumpStub, displacement) == 2);
	static_assert(offsetof(JumpStub, destination) == 6);

	// A 5-byte relative branch, its displacement counted from the end of the instruction:
	// E8 r0 r1 r2 r3 (call)
	struct [[gnu::packed]] CallPatch
	{
		std::uint8_t opcode;
		std::int32_t displacement;
	};
	static_assert(sizeof(CallPatch) == 5);
	static_assert(offsetof(CallPatch, displacement) == 1);

	inline constexpr std::uint8_t kCallOpcode = 0xE8;

	// The rel32 that a 5-byte branch at the site needs to reach the target; none if out of reach.
	constexpr std::optional<std::int32_t> branch_displacement(std::uintptr_t site, std::uintptr_t target)
	{
		// Unsigned arithmetic wraps, so the range test needs no signed overflow.
		const std::uint64_t displacement = target - (site + sizeof(CallPatch));
		if (displacement + 0x80000000u > 0xFFFFFFFFu) {
			return std::nullopt;
		}
		return static_cast<std::int32_t>(displacement);
	}

	// Where a 5-byte branch at the site leads.
	constexpr std::uintptr_t branch_target(std::uintptr_t site, std::int32_t displacement)
	{
		return site + sizeof(CallPatch) + static_cast<std::uintptr_t>(static_cast<std::intptr_t>(displacement));
	}
}
