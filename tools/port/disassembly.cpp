/*
 * Writes a decoded function as text, part by part, in address order. The Lister first indexes the
 * reached instructions, the indirect jumps and the tables by RVA; part() then asks those maps what
 * lies at an address, writes it and moves on by its length. Instructions are decoded a second time
 * here, because FunctionCode keeps no operands that the formatter could print. The maps point into
 * the FunctionCode, which must outlive the Lister and stay unchanged.
 */
#include "tools/port/disassembly.h"

#include "tools/port/x86_instruction.h"
#include "tools/shared/shown_text.h"

#include <Zydis/Zydis.h>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace port
{
	namespace
	{
		constexpr std::size_t kDataShown = 16;  // bytes of a run of data, enough to tell padding from a table

		std::string hex_bytes(std::span<const std::byte> bytes)
		{
			std::vector<std::string> each;
			for (const auto byte : bytes) {
				each.push_back(fmt::format("{:02X}", std::to_integer<unsigned>(byte)));
			}
			return fmt::format("{}", fmt::join(each, " "));
		}

		// Targets stay in entry order with repeats kept, so the position in the list is the index:
		// "2 entries to 0x00001020, 0x00001020" is a table with one target for both.
		std::string targets(const JumpTable& table)
		{
			std::vector<std::string> each;
			for (const auto target : table.targets) {
				each.push_back(fmt::format("0x{:08X}", target));
			}
			return fmt::format("{} entries to {}", table.targets.size(), fmt::join(each, ", "));
		}

		class Lister
		{
		public:
			Lister(const REL::PeImage& image, const FunctionCode& code, const Names& names) :
			    image_(image),
			    code_(code),
			    names_(names)
			{
				ZydisDecoderInit(&decoder_, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64);
				ZydisFormatterInit(&formatter_, ZYDIS_FORMATTER_STYLE_INTEL);
				// Addresses as RVAs of eight digits, as the rest of the tool writes them.
				ZydisFormatterSetProperty(&formatter_, ZYDIS_FORMATTER_PROP_ADDR_PADDING_ABSOLUTE, 8);
				for (const auto& instruction : code.reached) {
					reached_.emplace(instruction.rva, &instruction);
				}
				for (const auto& jump : code.jumps) {
					jumps_.emplace(jump.rva, &jump);
					// A table outside the parts, as in read-only data, has no place in the walk
					// and is written out at its jump instead. Where two jumps read one table,
					// emplace keeps the first, the one at the lower RVA.
					if (jump.table && in_parts(jump.table->begin)) {
						tables_.emplace(jump.table->begin, &jump);
					}
				}
			}

			std::string part(const CodeRange& part)
			{
				std::string out;
				for (std::uint64_t at = part.begin; at < part.end;) {
					if (const auto table = tables_.find(at); table != tables_.end()) {
						const auto& read = *table->second->table;
						out += fmt::format("  0x{:08X}  jump table, read by the jump at rva 0x{:08X}: {}\n", at,
						    table->second->rva, targets(read));
						// At least one byte is passed whatever end the table holds, so the loop
						// cannot stand still.
						at = std::max(read.end, at + 1);
					} else if (const auto reached = reached_.find(at); reached != reached_.end()) {
						out += instruction(*reached->second);
						at += reached->second->length;
						if (reached->second->nop) {
							at = more_padding(out, at);
						}
					} else {
						// Nothing listed starts at this address, and next_listed() looks strictly
						// past it, so the run holds at least one byte and the walk moves on.
						const auto next = next_listed(at, part.end);
						out += data(at, next);
						at = next;
					}
				}
				return out;
			}

		private:
			[[nodiscard]] bool in_parts(std::uint64_t rva) const
			{
				return std::ranges::any_of(
				    code_.parts, [&](const CodeRange& part) { return rva >= part.begin && rva < part.end; });
			}

			// Where the run of data from the RVA ends: at the next instruction or table, or the part's end.
			[[nodiscard]] std::uint64_t next_listed(std::uint64_t rva, std::uint64_t end) const
			{
				auto next = end;
				if (const auto instruction = reached_.upper_bound(rva); instruction != reached_.end()) {
					next = std::min(next, instruction->first);
				}
				if (const auto table = tables_.upper_bound(rva); table != tables_.end()) {
					next = std::min(next, table->first);
				}
				return next;
			}

			// A run of padding in one line after its first: the last padding's end.
			std::uint64_t more_padding(std::string& out, std::uint64_t rva) const
			{
				auto end = rva;
				int count = 0;
				// The next nop must start exactly where the last one ended. After a first nop that
				// ends at 0x100E, a nop of 2 bytes at 0x100E gives count 1 and end 0x1010; a gap
				// or another instruction there ends the run, and with no further nop the RVA comes
				// back unchanged.
				for (auto next = reached_.find(end); next != reached_.end() && next->second->nop;
				     next = reached_.find(end)) {
					end += next->second->length;
					++count;
				}
				if (count > 0) {
					out += fmt::format("              and {} more nops, to rva 0x{:08X}\n", count, end);
				}
				return end;
			}

			std::string instruction(const Instruction& instruction)
			{
				// Both results are dereferenced unchecked, which relies on code that
				// decode_function() made from this same image: it takes only parts whose bytes are
				// in the file, and keeps only instructions that decoded.
				const auto bytes = *image_.in_file(instruction.rva, instruction.length);
				const auto decoded = x86::decode(decoder_, bytes);
				std::array<char, 256> text {};
				// The RVA is passed as the runtime address, so the formatter prints branch targets
				// and RIP-relative operands as RVAs too. Only visible operands are passed, since
				// Intel syntax leaves out the implied ones.
				ZydisFormatterFormatInstruction(&formatter_, &decoded->instruction, decoded->operands.data(),
				    decoded->instruction.operand_count_visible, text.data(), text.size(), instruction.rva, nullptr);
				std::vector<std::string> notes;
				if (const auto referred = instruction.call_target ? instruction.call_target : instruction.reference) {
					// A text from the game may hold any byte.
					if (const auto name = names_(*referred)) {
						notes.push_back(tools::shown(*name));
					}
				}
				// A jump without a table is not always a switch: a tail call through a pointer
				// ends up here as well, so the note says only that its targets are unknown.
				if (const auto jump = jumps_.find(instruction.rva); jump != jumps_.end()) {
					const auto& table = jump->second->table;
					notes.push_back(table ? fmt::format("reads the jump table at rva 0x{:08X}{}", table->begin,
					                            in_parts(table->begin) ? "" : ": " + targets(*table))
					                      : "no jump table read explains where it leads");
				}
				// Ten bytes take 29 characters and keep the column; a longer instruction pushes
				// its text to the right.
				return fmt::format("  0x{:08X}  {:<30}{}{}{}\n", instruction.rva, hex_bytes(bytes), text.data(),
				    notes.empty() ? "" : "  ; ", fmt::join(notes, "; "));
			}

			std::string data(std::uint64_t begin, std::uint64_t end)
			{
				// A run of 40 bytes shows its first 16 and " ...", a run of 16 is shown whole.
				const auto shown = std::min<std::uint64_t>(end - begin, kDataShown);
				auto out = fmt::format("  0x{:08X}  data, {} bytes that no path reaches: {}{}\n", begin, end - begin,
				    hex_bytes(*image_.in_file(begin, shown)), end - begin > shown ? " ..." : "");
				// Such a call may be code behind a jump that was not resolved, or bytes that only
				// look like a call, so it is noted under the data and not listed as an
				// instruction.
				for (const auto& call : code_.swept) {
					if (call.rva >= begin && call.rva < end) {
						out +=
						    fmt::format("              a straight sweep reads a call to rva 0x{:08X} at rva 0x{:08X}\n",
						        call.target, call.rva);
					}
				}
				return out;
			}

			const REL::PeImage& image_;
			const FunctionCode& code_;
			const Names& names_;
			ZydisDecoder decoder_ {};
			ZydisFormatter formatter_ {};
			std::map<std::uint64_t, const Instruction*> reached_;
			std::map<std::uint64_t, const IndirectJump*> jumps_;
			std::map<std::uint64_t, const IndirectJump*> tables_;  // by the table's begin, inside the parts
		};
	}

	std::string disassembly(
	    const REL::PeImage& image, const FunctionCode& code, std::uint64_t start, const Names& names)
	{
		// One Lister serves all the parts, because a jump in one part may read a table that lies
		// in another.
		Lister lister { image, code, names };
		std::string out;
		for (const auto& part : code.parts) {
			out += fmt::format("part rva 0x{:08X} to 0x{:08X}{}\n", part.begin, part.end,
			    part.begin == start ? ", where the function starts" : ", chained to it");
			out += lister.part(part);
		}
		return out;
	}
}
