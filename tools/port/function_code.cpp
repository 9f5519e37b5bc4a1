/*
 * Finds a function's instructions by following its control flow. A work list starts with each
 * part's begin; visit() decodes one address and queues where it leads, and once the list is empty
 * the indirect jumps are tried for jump tables, whose targets fill it again. Paths gives its own
 * state to read_jump_table() through KnownPaths, so a table is judged by the paths known at that
 * moment and has to be read again at the end. code() gathers the result and adds a separate
 * straight sweep for calls; it is meant to run after follow() has succeeded.
 */
#include "tools/port/function_code.h"

#include "tools/port/jump_table.h"
#include "tools/port/x86_instruction.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace port
{
	namespace
	{
		using x86::Flow;

		constexpr std::uint8_t kCallRel32 = 0xE8;

		// The first byte belongs to range.begin, so an RVA's byte is at rva - range.begin.
		struct Part
		{
			CodeRange range;
			std::span<const std::byte> bytes;
		};

		// The function's instructions as its paths reach them, from every part's start, through every
		// branch whose target lies in the parts and every jump table found.
		class Paths final : public KnownPaths
		{
		public:
			Paths(const ZydisDecoder& decoder, const REL::PeImage& image, std::vector<Part> parts) :
			    decoder_(decoder),
			    image_(image),
			    parts_(std::move(parts))
			{
			}

			Result<void> follow()
			{
				for (const auto& part : parts_) {
					leaders_.insert(part.range.begin);
					work_.push_back(part.range.begin);
				}
				// Each round empties the work list, then tries the jumps that still have no table,
				// as paths found since may now show where a register was set. Another round
				// follows only if some jump newly got its table, so the loop ends.
				for (bool more = true; more;) {
					while (!work_.empty()) {
						const auto rva = work_.back();
						work_.pop_back();
						if (auto visited = visit(rva); !visited) {
							return visited;
						}
					}
					more = false;
					// resolve() adds to the work list but not to this vector, which visit() alone
					// grows, so the references stay valid during the loop.
					for (auto& [jump, table] : indirect_jumps_) {
						if (!table) {
							table = resolve(jump);
							more = more || table;
						}
					}
				}
				// A table was read from the paths known then; paths found through it or after it must agree.
				for (const auto& [jump, table] : indirect_jumps_) {
					// A path found later may join between the bounds check and the load, and the
					// walk back from the jump then no longer proves the table. The function is
					// refused in that case, since its targets were already followed as code. The
					// end needs no comparison, as it follows from the begin and the number of
					// targets.
					if (const auto again = table ? read_jump_table(image_, *this, jump) : std::nullopt;
					    table && (!again || again->begin != table->begin || again->targets != table->targets)) {
						return fail(fmt::format("the jump table at rva 0x{:08X} that the jump at rva 0x{:08X} reads "
						                        "is not the same on every path to it",
						    table->begin, jump));
					}
				}
				return {};
			}

			[[nodiscard]] FunctionCode code() const
			{
				FunctionCode code;
				for (const auto& part : parts_) {
					code.parts.push_back(part.range);
				}
				for (const auto& [rva, node] : nodes_) {
					code.reached.push_back(node.instruction);
					// Set only now, because a branch back to an instruction may be found after
					// that instruction was visited.
					code.reached.back().leader = leaders_.contains(rva);
				}
				for (const auto& [jump, table] : indirect_jumps_) {
					code.jumps.push_back({ jump, table });
				}
				std::ranges::sort(code.jumps, {}, &IndirectJump::rva);
				for (const auto& part : parts_) {
					for (std::uint64_t at = part.range.begin; at < part.range.end;) {
						// An instruction the sweep decodes just before a table may run into it;
						// the test covers any byte of the table, so the sweep still leaves at its
						// end.
						if (const auto table = table_over(at, 1)) {
							at = table->second;
							continue;
						}
						const auto decoded = decode(part, at);
						if (!decoded) {
							++at;
							continue;
						}
						if (const auto target = x86::relative_call_target(*decoded, at)) {
							code.swept.push_back({ at, *target });
						}
						at += decoded->instruction.length;
					}
				}
				return code;
			}

			// Meant for the start of a reached instruction, which visit() has found in a part and
			// decoded, so neither dereference is checked.
			[[nodiscard]] x86::Decoded decoded(std::uint64_t rva) const override { return *decode(*part_of(rva), rva); }

			[[nodiscard]] std::optional<std::vector<Way>> ways_into(std::uint64_t rva) const override
			{
				// A part's start may be entered from outside with unknown registers, so there is
				// no full list of ways. That differs from an empty list, which means that no known
				// path leads here.
				if (std::ranges::any_of(parts_, [&](const Part& part) { return part.range.begin == rva; })) {
					return std::nullopt;
				}
				std::vector<Way> ways;
				const auto [first, last] = branches_into_.equal_range(rva);
				for (auto branch = first; branch != last; ++branch) {
					ways.push_back({ branch->second, true });
				}
				// Control also arrives from the instruction that ends exactly here, unless it
				// never falls through. With 3 bytes at 0x1000 and the RVA 0x1003,
				// node_over(0x1002, 1) finds 0x1000, and 0x1000 + 3 matches. A conditional branch
				// to the very next instruction counts as two ways.
				if (const auto before = node_over(rva - 1, 1); before &&
				                                               *before + nodes_.at(*before).instruction.length == rva &&
				                                               nodes_.at(*before).falls_through) {
					ways.push_back({ *before, false });
				}
				return ways;
			}

			[[nodiscard]] bool in_parts(std::uint64_t rva) const override { return part_of(rva) != nullptr; }

			[[nodiscard]] bool may_hold_table(std::uint64_t begin, std::uint64_t end) const override
			{
				const auto overlaps = std::ranges::any_of(
				    parts_, [&](const Part& part) { return begin < part.range.end && part.range.begin < end; });
				// Outside the parts there is no reached code or known table to collide with.
				if (!overlaps) {
					return true;
				}
				const auto* const part = part_of(begin);
				const auto other = table_over(begin, end - begin);
				// Inside, the table must fit in one part and cover no reached instruction and no
				// other table. An equal range is allowed because follow() reads each table again:
				// with 0x2000 to 0x2010 known, the same range passes and 0x2000 to 0x2020 does
				// not.
				return part && end <= part->range.end && !node_over(begin, end - begin) &&
				       (!other || *other == std::pair { begin, end });
			}

		private:
			struct Node
			{
				Instruction instruction;
				bool falls_through;
			};

			[[nodiscard]] const Part* part_of(std::uint64_t rva) const
			{
				const auto part = std::ranges::find_if(
				    parts_, [&](const Part& p) { return rva >= p.range.begin && rva < p.range.end; });
				return part == parts_.end() ? nullptr : &*part;
			}

			[[nodiscard]] std::optional<x86::Decoded> decode(const Part& part, std::uint64_t rva) const
			{
				// The bytes end with the part, so an instruction that would run past its end does
				// not decode.
				return x86::decode(decoder_, part.bytes.subspan(rva - part.range.begin));
			}

			// The reached instruction whose bytes overlap these, if one does; they never overlap each other.
			[[nodiscard]] std::optional<std::uint64_t> node_over(std::uint64_t rva, std::uint64_t count) const
			{
				// Finds the last node that starts before the range ends; as nodes do not overlap,
				// no earlier one can reach further. With nodes of 3 bytes at 0x10 and 0x20, asking
				// for 1 byte at 0x12 steps back from 0x20 to 0x10, and 0x13 > 0x12 is a hit.
				auto node = nodes_.lower_bound(rva + count);
				if (node == nodes_.begin()) {
					return std::nullopt;
				}
				--node;
				return node->first + node->second.instruction.length > rva ? std::optional { node->first }
				                                                           : std::nullopt;
			}

			[[nodiscard]] std::optional<std::pair<std::uint64_t, std::uint64_t>> table_over(
			    std::uint64_t rva, std::uint64_t count) const
			{
				// The same search as in node_over(); it works because may_hold_table() keeps the
				// tables apart.
				auto table = tables_.lower_bound(rva + count);
				if (table == tables_.begin()) {
					return std::nullopt;
				}
				--table;
				return table->second > rva ? std::optional { *table } : std::nullopt;
			}

			void reach(std::uint64_t from, std::uint64_t target)
			{
				// A target outside the parts, such as a tail call to another function, is dropped.
				// One inside is recorded even if it was visited before, since ways_into() needs
				// every branch to it.
				if (part_of(target)) {
					branches_into_.emplace(target, from);
					leaders_.insert(target);
					work_.push_back(target);
				}
			}

			// Takes an address inside a part, which reach() and the test of next see to for what
			// they queue. A second visit returns at once, which is what ends loops in the code.
			Result<void> visit(std::uint64_t rva)
			{
				if (nodes_.contains(rva)) {
					return {};
				}
				const auto* const part = part_of(rva);
				// Asked before decoding, so that a path into table bytes that do not decode is
				// reported as such. The second test, once the length is known, catches an
				// instruction that starts before a table and runs into it.
				if (const auto table = table_over(rva, 1)) {
					return fail(fmt::format("a path leads into the jump table at rva 0x{:08X}", table->first));
				}
				const auto decoded = decode(*part, rva);
				if (!decoded) {
					return fail(fmt::format("an instruction does not decode at rva 0x{:08X}", rva));
				}
				const auto length = decoded->instruction.length;
				// The same start was handled above, so a hit is a different instruction sharing
				// bytes, as when 5 bytes at 0x1000 are known and a path leads to 0x1002.
				if (const auto other = node_over(rva, length)) {
					return fail(fmt::format(
					    "paths lead to instructions that overlap at rva 0x{:08X} and 0x{:08X}", *other, rva));
				}
				if (const auto table = table_over(rva, length)) {
					return fail(fmt::format("a path leads into the jump table at rva 0x{:08X}", table->first));
				}
				const auto call_target = x86::relative_call_target(*decoded, rva);
				const auto flow = x86::flow_of(*decoded);
				// A call with a prefix before its E8 is longer than 5 bytes and is no plain call,
				// though it keeps its target.
				const Instruction instruction { rva, length, x86::kind_of(*decoded), false,
					decoded->mnemonic() == ZYDIS_MNEMONIC_NOP, call_target,
					call_target && length == 5 &&
					    std::to_integer<std::uint8_t>(part->bytes[rva - part->range.begin]) == kCallRel32,
					x86::reference(*decoded, rva) };
				nodes_.emplace(rva, Node { instruction, flow == Flow::on || flow == Flow::branch });
				const auto next = rva + length;
				if (flow == Flow::branch || flow == Flow::jump) {
					if (const auto target = x86::absolute(*decoded, 0, rva)) {
						reach(rva, *target);
					}
				}
				if (flow == Flow::indirect_jump) {
					indirect_jumps_.emplace_back(rva, std::nullopt);
				}
				if (flow != Flow::on) {
					// The address may lie past the part or never be reached; code() asks only
					// about reached instructions.
					leaders_.insert(next);
				}
				if ((flow == Flow::on || flow == Flow::branch) && next < part->range.end) {
					work_.push_back(next);
				}
				return {};
			}

			std::optional<JumpTable> resolve(std::uint64_t jump)
			{
				auto table = read_jump_table(image_, *this, jump);
				if (!table) {
					return std::nullopt;
				}
				// A table outside the parts is not kept here, as neither the paths nor the sweep
				// go there.
				if (part_of(table->begin)) {
					tables_.emplace(table->begin, table->end);
				}
				for (const auto target : table->targets) {
					// The jump is recorded as the source, so a walk back from a case's code leads
					// through it.
					reach(jump, target);
				}
				return table;
			}

			const ZydisDecoder& decoder_;
			const REL::PeImage& image_;
			// Not changed after construction, since part_of() gives out pointers into it.
			std::vector<Part> parts_;
			std::map<std::uint64_t, Node> nodes_;
			std::set<std::uint64_t> leaders_;
			std::multimap<std::uint64_t, std::uint64_t> branches_into_;  // a target and each branch to it
			std::vector<std::pair<std::uint64_t, std::optional<JumpTable>>> indirect_jumps_;  // and its table
			std::map<std::uint64_t, std::uint64_t> tables_;  // inside the parts: begin, end
			std::vector<std::uint64_t> work_;
		};
	}

	Result<FunctionCode> decode_function(const REL::PeImage& image, std::span<const CodeRange> parts)
	{
		ZydisDecoder decoder;
		if (!ZYAN_SUCCESS(ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64))) {
			return fail("the x86-64 decoder does not start");
		}
		std::vector<Part> with_bytes;
		for (const auto& part : parts) {
			// A part that lies even partly in memory the file holds no data for is refused, so
			// later steps can index its bytes freely.
			const auto bytes = image.in_file(part.begin, part.end - part.begin);
			if (!bytes) {
				return fail(
				    fmt::format("the part at rva 0x{:08X} to 0x{:08X} is not whole in the file's data of a section",
				        part.begin, part.end));
			}
			with_bytes.push_back({ part, *bytes });
		}
		Paths paths { decoder, image, std::move(with_bytes) };
		if (auto followed = paths.follow(); !followed) {
			return std::move(followed).error();
		}
		return paths.code();
	}
}
