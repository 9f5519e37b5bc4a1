#pragma once
// One x86-64 instruction as Zydis decodes it, and what the porter asks of it:
// where it leads, what it refers to, which registers it writes, and its kind.
#include "tools/port/function_code.h"

#include <Zydis/Zydis.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace port::x86
{
	struct Decoded
	{
		ZydisDecodedInstruction instruction;
		std::array<ZydisDecodedOperand, ZYDIS_MAX_OPERAND_COUNT> operands;

		[[nodiscard]] ZydisMnemonic mnemonic() const { return instruction.mnemonic; }
		[[nodiscard]] bool visible(std::size_t i, ZydisOperandType type) const
		{
			return i < instruction.operand_count_visible && operands[i].type == type;
		}
	};

	// The instruction the bytes start with, in 64-bit code.
	std::optional<Decoded> decode(const ZydisDecoder& decoder, std::span<const std::byte> bytes);

	ZydisRegister enclosing(ZydisRegister reg);

	// Where the operand leads or points, for an instruction at the RVA.
	std::optional<std::uint64_t> absolute(const Decoded& decoded, std::size_t operand, std::uint64_t rva);

	// A relative branch or call.
	bool relative(const Decoded& decoded);

	// A real call only: a jump to the callee never returns to the code after it.
	std::optional<std::uint64_t> relative_call_target(const Decoded& decoded, std::uint64_t rva);

	// Where a relative branch or a RIP-relative operand leads; an instruction has one at most.
	std::optional<std::uint64_t> reference(const Decoded& decoded, std::uint64_t rva);

	// The address a 64-bit lea of a RIP-relative operand gives.
	std::optional<std::uint64_t> lea_address(const Decoded& decoded, std::uint64_t rva);

	InstructionKind kind_of(const Decoded& decoded);

	enum class Flow
	{
		on,             // to the next instruction only
		branch,         // to its target or the next instruction
		jump,           // to its target only
		indirect_jump,  // to where a register or memory says
		end,            // nowhere in the function
	};

	Flow flow_of(const Decoded& decoded);

	// Any write of the register, a part of it included; a call may change those the x64 calling
	// convention lets a callee change.
	bool writes(const Decoded& decoded, ZydisRegister reg);

	// A register's value moved to another, whole or extended.
	bool is_copy(const Decoded& decoded);

	bool sets_flags(const Decoded& decoded);
}
