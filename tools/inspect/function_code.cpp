#include "tools/inspect/function_code.h"

#include <Zydis/Zydis.h>
#include <fmt/format.h>

namespace inspect
{
	namespace
	{
		constexpr std::uint8_t kCallRel32 = 0xE8;

		std::optional<std::uint64_t> relative_call_target(
		    const ZydisDecodedInstruction& instruction, const ZydisDecodedOperand& operand, std::uint64_t rva)
		{
			if (instruction.mnemonic != ZYDIS_MNEMONIC_CALL || !(instruction.attributes & ZYDIS_ATTRIB_IS_RELATIVE) ||
			    operand.type != ZYDIS_OPERAND_TYPE_IMMEDIATE) {
				return std::nullopt;
			}
			ZyanU64 target = 0;
			if (!ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(&instruction, &operand, rva, &target))) {
				return std::nullopt;
			}
			return target;
		}
	}

	Result<std::vector<Instruction>> decode_function(const PeImage& image, std::span<const CodeRange> parts)
	{
		ZydisDecoder decoder;
		if (!ZYAN_SUCCESS(ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64))) {
			return fail("the x86-64 decoder does not start");
		}
		std::vector<Instruction> instructions;
		for (const auto& part : parts) {
			const auto bytes = image.in_file(part.begin, part.end - part.begin);
			if (!bytes) {
				return fail(
				    fmt::format("the part at rva 0x{:08X} to 0x{:08X} is not whole in the file's data of a section",
				        part.begin, part.end));
			}
			for (std::size_t at = 0; at < bytes->size();) {
				ZydisDecodedInstruction instruction;
				ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
				const auto rva = std::uint64_t { part.begin } + at;
				if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(
				        &decoder, bytes->data() + at, bytes->size() - at, &instruction, operands))) {
					return fail(fmt::format("an instruction does not decode at rva 0x{:08X}", rva));
				}
				const auto target = relative_call_target(instruction, operands[0], rva);
				instructions.push_back({ rva, instruction.length, target,
				    target && instruction.length == 5 && std::to_integer<std::uint8_t>((*bytes)[at]) == kCallRel32 });
				at += instruction.length;
			}
		}
		return instructions;
	}
}
