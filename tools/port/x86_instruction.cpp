/*
 * Decodes one x86-64 instruction with Zydis and answers questions about the result. decode fills a
 * Decoded, and the other functions read that without decoding again. Addresses go in and come out
 * as RVAs: relative_call_target, reference and lea_address choose the operand, and absolute does
 * the arithmetic. kind_of reduces an instruction to its mnemonic and operand shapes, which
 * InstructionKind::text prints. An empty optional means that the bytes did not decode or that the
 * instruction gives no such address.
 */
#include "tools/port/x86_instruction.h"

#include <fmt/format.h>

#include <algorithm>

namespace port
{
	namespace x86
	{
		std::optional<Decoded> decode(const ZydisDecoder& decoder, std::span<const std::byte> bytes)
		{
			Decoded decoded;
			// Fails on an invalid encoding and on bytes that end inside the instruction. The span
			// may run on past the instruction, since one instruction is decoded from its start.
			if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(
			        &decoder, bytes.data(), bytes.size(), &decoded.instruction, decoded.operands.data()))) {
				return std::nullopt;
			}
			return decoded;
		}

		ZydisRegister enclosing(ZydisRegister reg)
		{
			return ZydisRegisterGetLargestEnclosing(ZYDIS_MACHINE_MODE_LONG_64, reg);
		}

		std::optional<std::uint64_t> absolute(const Decoded& decoded, std::size_t operand, std::uint64_t rva)
		{
			ZyanU64 address = 0;
			// Zydis adds the instruction's length and displacement to the address given. A
			// five-byte call at 0x1000 with displacement 0x10 leads to 0x1015; because an RVA goes
			// in, an RVA comes out.
			if (!ZYAN_SUCCESS(
			        ZydisCalcAbsoluteAddress(&decoded.instruction, &decoded.operands[operand], rva, &address))) {
				return std::nullopt;
			}
			return address;
		}

		bool relative(const Decoded& decoded)
		{
			// is_relative tells a branch distance from a plain immediate, such as the one push
			// takes.
			return decoded.visible(0, ZYDIS_OPERAND_TYPE_IMMEDIATE) && decoded.operands[0].imm.is_relative;
		}

		std::optional<std::uint64_t> relative_call_target(const Decoded& decoded, std::uint64_t rva)
		{
			if (decoded.mnemonic() != ZYDIS_MNEMONIC_CALL || !relative(decoded)) {
				return std::nullopt;
			}
			return absolute(decoded, 0, rva);
		}

		std::optional<std::uint64_t> reference(const Decoded& decoded, std::uint64_t rva)
		{
			if (relative(decoded)) {
				return absolute(decoded, 0, rva);
			}
			for (std::size_t i = 0; i < decoded.instruction.operand_count_visible; ++i) {
				if (decoded.operands[i].type == ZYDIS_OPERAND_TYPE_MEMORY &&
				    decoded.operands[i].mem.base == ZYDIS_REGISTER_RIP) {
					return absolute(decoded, i, rva);
				}
			}
			return std::nullopt;
		}

		std::optional<std::uint64_t> lea_address(const Decoded& decoded, std::uint64_t rva)
		{
			// A 32-bit destination would keep just the low half of the address, so it is refused.
			if (decoded.mnemonic() != ZYDIS_MNEMONIC_LEA || !decoded.visible(1, ZYDIS_OPERAND_TYPE_MEMORY) ||
			    decoded.operands[1].mem.base != ZYDIS_REGISTER_RIP || decoded.operands[0].size != 64) {
				return std::nullopt;
			}
			return absolute(decoded, 1, rva);
		}

		InstructionKind kind_of(const Decoded& decoded)
		{
			InstructionKind kind;
			kind.mnemonic = static_cast<std::uint16_t>(decoded.mnemonic());
			// Hidden operands are left out, and the count is capped so that the loop stays inside
			// kind.operands.
			kind.count = std::min<std::uint8_t>(decoded.instruction.operand_count_visible, kind.operands.size());
			for (std::size_t i = 0; i < kind.count; ++i) {
				const auto& operand = decoded.operands[i];
				// An immediate's size follows from its value, as a branch's from its distance.
				const auto size = operand.type == ZYDIS_OPERAND_TYPE_IMMEDIATE ? 0 : operand.size;
				kind.operands[i] = { static_cast<std::uint8_t>(operand.type), static_cast<std::uint16_t>(size) };
			}
			return kind;
		}

		Flow flow_of(const Decoded& decoded)
		{
			switch (decoded.instruction.meta.category) {
			case ZYDIS_CATEGORY_COND_BR: return Flow::branch;
			case ZYDIS_CATEGORY_UNCOND_BR: return relative(decoded) ? Flow::jump : Flow::indirect_jump;
			case ZYDIS_CATEGORY_RET: return Flow::end;
			default: break;
			}
			// Calls get here too and end as Flow::on, since execution comes back to the
			// instruction after them. The three stopping instructions are told by mnemonic, as the
			// categories above do not cover them.
			switch (decoded.mnemonic()) {
			case ZYDIS_MNEMONIC_INT3:
			case ZYDIS_MNEMONIC_UD2:
			case ZYDIS_MNEMONIC_HLT: return Flow::end;
			default: return Flow::on;
			}
		}

		// reg must be the widest name of the register, RAX and not EAX: operands are widened
		// before they are compared, so a narrower name would match nothing.
		bool writes(const Decoded& decoded, ZydisRegister reg)
		{
			constexpr std::array kVolatile { ZYDIS_REGISTER_RAX, ZYDIS_REGISTER_RCX, ZYDIS_REGISTER_RDX,
				ZYDIS_REGISTER_R8, ZYDIS_REGISTER_R9, ZYDIS_REGISTER_R10, ZYDIS_REGISTER_R11 };
			if (decoded.mnemonic() == ZYDIS_MNEMONIC_CALL && std::ranges::find(kVolatile, reg) != kVolatile.end()) {
				return true;
			}
			// Hidden operands count here, unlike in kind_of: mul changes RDX without naming it.
			// The write mask also takes in conditional writes.
			for (std::size_t i = 0; i < decoded.instruction.operand_count; ++i) {
				const auto& operand = decoded.operands[i];
				if (operand.type == ZYDIS_OPERAND_TYPE_REGISTER && enclosing(operand.reg.value) == reg &&
				    (operand.actions & ZYDIS_OPERAND_ACTION_MASK_WRITE)) {
					return true;
				}
			}
			return false;
		}

		bool is_copy(const Decoded& decoded)
		{
			const auto mnemonic = decoded.mnemonic();
			return (mnemonic == ZYDIS_MNEMONIC_MOV || mnemonic == ZYDIS_MNEMONIC_MOVSXD ||
			           mnemonic == ZYDIS_MNEMONIC_MOVZX) &&
			       decoded.visible(0, ZYDIS_OPERAND_TYPE_REGISTER) && decoded.visible(1, ZYDIS_OPERAND_TYPE_REGISTER);
		}

		bool sets_flags(const Decoded& decoded)
		{
			const auto* const flags = decoded.instruction.cpu_flags;
			// The pointer is null for an instruction that touches no flags. Flags left undefined
			// count as set, since their earlier value is lost; flags that are merely tested do
			// not.
			return flags && (flags->modified | flags->set_0 | flags->set_1 | flags->undefined);
		}
	}

	std::string InstructionKind::text() const
	{
		const auto* const name = ZydisMnemonicGetString(static_cast<ZydisMnemonic>(mnemonic));
		std::string out = name ? name : "?";
		for (std::size_t i = 0; i < count; ++i) {
			const auto type = static_cast<ZydisOperandType>(operands[i].type);
			const auto* const what = type == ZYDIS_OPERAND_TYPE_REGISTER    ? "reg"
			                         : type == ZYDIS_OPERAND_TYPE_MEMORY    ? "mem"
			                         : type == ZYDIS_OPERAND_TYPE_POINTER   ? "ptr"
			                         : type == ZYDIS_OPERAND_TYPE_IMMEDIATE ? "imm"
			                                                                : "?";
			out += fmt::format("{}{}", i == 0 ? " " : ", ", what);
			// Size 0 prints no number, so adding a constant to a 64-bit register reads "add reg64,
			// imm" whatever the constant's width.
			if (operands[i].size) {
				out += std::to_string(operands[i].size);
			}
		}
		return out;
	}
}
