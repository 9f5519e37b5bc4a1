#pragma once
// A function's x86-64 code as its paths reach it, from each of its parts'
// starts through every branch and resolved jump table, beside the relative
// calls that a straight sweep of the parts decodes.
#include "REL/pe_image.h"
#include "support/error.h"
#include "tools/port/unwind.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace port
{
	// What two builds of one function keep of an instruction: its mnemonic and
	// its operands' types and sizes, not which registers, immediates or
	// displacements it holds (nor an immediate's size, which its value sets).
	struct InstructionKind
	{
		struct Operand
		{
			std::uint8_t type = 0;
			std::uint16_t size = 0;  // in bits
			friend bool operator==(const Operand&, const Operand&) = default;
		};

		std::uint16_t mnemonic = 0;
		std::uint8_t count = 0;
		std::array<Operand, 5> operands {};
		friend bool operator==(const InstructionKind&, const InstructionKind&) = default;

		// As in "mov reg64, mem64" or "call imm".
		[[nodiscard]] std::string text() const;
	};

	struct Instruction
	{
		std::uint64_t rva;
		std::uint8_t length;
		InstructionKind kind;
		bool leader = false;  // a part's start, a branch's target or the instruction after a branch
		bool nop = false;     // padding, which a recompiled block may hold more or less of
		std::optional<std::uint64_t> call_target;  // for a relative call
		bool plain_call = false;                   // E8 and its 32-bit displacement alone, as the plugin patches
		std::optional<std::uint64_t> reference;    // what a RIP-relative operand or a relative branch reaches
	};

	struct SweptCall
	{
		std::uint64_t rva;
		std::uint64_t target;
	};

	struct JumpTable
	{
		std::uint64_t begin;
		std::uint64_t end;
		std::vector<std::uint64_t> targets;  // each inside the parts
	};

	// A jump through a register or memory that the paths reach, and the table it reads where that is known.
	struct IndirectJump
	{
		std::uint64_t rva;
		std::optional<JumpTable> table;
	};

	struct FunctionCode
	{
		std::vector<CodeRange> parts;
		std::vector<Instruction> reached;  // in address order; bytes no path reaches are never taken as code
		std::vector<SweptCall> swept;      // in address order, each part decoded from its start to its end
		                                   // past the jump tables found, a byte at a time where nothing decodes
		std::vector<IndirectJump> jumps;   // in address order
	};

	// The parts in address order, the function's own first. An Error names the
	// first reached instruction that does not decode, a path into the middle of
	// an instruction or into a jump table, or a part that is not in the file.
	Result<FunctionCode> decode_function(const REL::PeImage& image, std::span<const CodeRange> parts);
}
