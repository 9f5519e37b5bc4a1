#include "tools/inspect/function_code.h"

#include <Zydis/Zydis.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace inspect
{
	namespace
	{
		constexpr std::uint8_t kCallRel32 = 0xE8;
		constexpr std::size_t kLongestWalk = 32;         // instructions back from a jump through a table
		constexpr std::uint64_t kMostEntries = 0x10000;  // of one jump table
		constexpr std::uint64_t kEntrySize = 4;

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

		ZydisRegister enclosing(ZydisRegister reg)
		{
			return ZydisRegisterGetLargestEnclosing(ZYDIS_MACHINE_MODE_LONG_64, reg);
		}

		std::optional<std::uint64_t> absolute(const Decoded& decoded, std::size_t operand, std::uint64_t rva)
		{
			ZyanU64 address = 0;
			if (!ZYAN_SUCCESS(
			        ZydisCalcAbsoluteAddress(&decoded.instruction, &decoded.operands[operand], rva, &address))) {
				return std::nullopt;
			}
			return address;
		}

		bool relative(const Decoded& decoded)
		{
			return decoded.visible(0, ZYDIS_OPERAND_TYPE_IMMEDIATE) && decoded.operands[0].imm.is_relative;
		}

		// A real call only: a jump to the callee never returns to the code after it.
		std::optional<std::uint64_t> relative_call_target(const Decoded& decoded, std::uint64_t rva)
		{
			if (decoded.mnemonic() != ZYDIS_MNEMONIC_CALL || !relative(decoded)) {
				return std::nullopt;
			}
			return absolute(decoded, 0, rva);
		}

		// Where a relative branch or a RIP-relative operand leads; one instruction has one at most.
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

		InstructionKind kind_of(const Decoded& decoded)
		{
			InstructionKind kind;
			kind.mnemonic = static_cast<std::uint16_t>(decoded.mnemonic());
			kind.count = std::min<std::uint8_t>(decoded.instruction.operand_count_visible, kind.operands.size());
			for (std::size_t i = 0; i < kind.count; ++i) {
				const auto& operand = decoded.operands[i];
				// An immediate's size follows from its value, as a branch's from its distance.
				const auto size = operand.type == ZYDIS_OPERAND_TYPE_IMMEDIATE ? 0 : operand.size;
				kind.operands[i] = { static_cast<std::uint8_t>(operand.type), static_cast<std::uint16_t>(size) };
			}
			return kind;
		}

		enum class Flow
		{
			on,             // to the next instruction only
			branch,         // to its target or the next instruction
			jump,           // to its target only
			indirect_jump,  // to where a register or memory says
			end,            // nowhere in the function
		};

		Flow flow_of(const Decoded& decoded)
		{
			switch (decoded.instruction.meta.category) {
			case ZYDIS_CATEGORY_COND_BR: return Flow::branch;
			case ZYDIS_CATEGORY_UNCOND_BR: return relative(decoded) ? Flow::jump : Flow::indirect_jump;
			case ZYDIS_CATEGORY_RET: return Flow::end;
			default: break;
			}
			switch (decoded.mnemonic()) {
			case ZYDIS_MNEMONIC_INT3:
			case ZYDIS_MNEMONIC_UD2:
			case ZYDIS_MNEMONIC_HLT: return Flow::end;
			default: return Flow::on;
			}
		}

		// Any write of the register, a part of it included; a call may change those the x64 calling
		// convention lets a callee change.
		bool writes(const Decoded& decoded, ZydisRegister reg)
		{
			constexpr std::array kVolatile { ZYDIS_REGISTER_RAX, ZYDIS_REGISTER_RCX, ZYDIS_REGISTER_RDX,
				ZYDIS_REGISTER_R8, ZYDIS_REGISTER_R9, ZYDIS_REGISTER_R10, ZYDIS_REGISTER_R11 };
			if (decoded.mnemonic() == ZYDIS_MNEMONIC_CALL && std::ranges::find(kVolatile, reg) != kVolatile.end()) {
				return true;
			}
			for (std::size_t i = 0; i < decoded.instruction.operand_count; ++i) {
				const auto& operand = decoded.operands[i];
				if (operand.type == ZYDIS_OPERAND_TYPE_REGISTER && enclosing(operand.reg.value) == reg &&
				    (operand.actions & ZYDIS_OPERAND_ACTION_MASK_WRITE)) {
					return true;
				}
			}
			return false;
		}

		// A register's value moved to another, whole or extended.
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
			return flags && (flags->modified | flags->set_0 | flags->set_1 | flags->undefined);
		}

		struct Part
		{
			CodeRange range;
			std::span<const std::byte> bytes;
		};

		// One step back along a path: the instruction, and whether it leads on by its branch.
		struct Link
		{
			std::uint64_t rva;
			Decoded decoded;
			bool by_branch;
		};

		struct JumpTable
		{
			std::uint64_t begin;
			std::uint64_t end;
			std::vector<std::uint64_t> targets;
		};

		class Paths
		{
		public:
			Paths(const ZydisDecoder& decoder, const PeImage& image, std::vector<Part> parts) :
			    image_(image),
			    parts_(std::move(parts)),
			    decoder_(decoder)
			{
			}

			Result<void> follow()
			{
				for (const auto& part : parts_) {
					leaders_.insert(part.range.begin);
					work_.push_back(part.range.begin);
				}
				for (bool more = true; more;) {
					while (!work_.empty()) {
						const auto rva = work_.back();
						work_.pop_back();
						if (auto visited = visit(rva); !visited) {
							return visited;
						}
					}
					more = false;
					for (auto& [jump, table] : indirect_jumps_) {
						if (!table) {
							table = resolve(jump);
							more = more || table;
						}
					}
				}
				// A table was read from the paths known then; paths found through it or after it must agree.
				for (const auto& [jump, table] : indirect_jumps_) {
					if (const auto again = table ? table_of(jump) : std::nullopt;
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
					code.reached.back().leader = leaders_.contains(rva);
				}
				for (const auto& part : parts_) {
					for (std::uint64_t at = part.range.begin; at < part.range.end;) {
						if (const auto table = table_over(at, 1)) {
							at = table->second;
							continue;
						}
						const auto decoded = decode(part, at);
						if (!decoded) {
							++at;
							continue;
						}
						if (const auto target = relative_call_target(*decoded, at)) {
							code.swept.push_back({ at, *target });
						}
						at += decoded->instruction.length;
					}
				}
				return code;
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

			[[nodiscard]] std::optional<Decoded> decode(const Part& part, std::uint64_t rva) const
			{
				Decoded decoded;
				const auto at = rva - part.range.begin;
				if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder_, part.bytes.data() + at, part.bytes.size() - at,
				        &decoded.instruction, decoded.operands.data()))) {
					return std::nullopt;
				}
				return decoded;
			}

			// The reached instruction whose bytes overlap these, if one does; they never overlap each other.
			[[nodiscard]] std::optional<std::uint64_t> node_over(std::uint64_t rva, std::uint64_t count) const
			{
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
				auto table = tables_.lower_bound(rva + count);
				if (table == tables_.begin()) {
					return std::nullopt;
				}
				--table;
				return table->second > rva ? std::optional { *table } : std::nullopt;
			}

			void reach(std::uint64_t from, std::uint64_t target)
			{
				if (part_of(target)) {
					branches_into_.emplace(target, from);
					leaders_.insert(target);
					work_.push_back(target);
				}
			}

			Result<void> visit(std::uint64_t rva)
			{
				if (nodes_.contains(rva)) {
					return {};
				}
				const auto* const part = part_of(rva);
				if (const auto table = table_over(rva, 1)) {
					return fail(fmt::format("a path leads into the jump table at rva 0x{:08X}", table->first));
				}
				const auto decoded = decode(*part, rva);
				if (!decoded) {
					return fail(fmt::format("an instruction does not decode at rva 0x{:08X}", rva));
				}
				const auto length = decoded->instruction.length;
				if (const auto other = node_over(rva, length)) {
					return fail(fmt::format(
					    "paths lead to instructions that overlap at rva 0x{:08X} and 0x{:08X}", *other, rva));
				}
				if (const auto table = table_over(rva, length)) {
					return fail(fmt::format("a path leads into the jump table at rva 0x{:08X}", table->first));
				}
				const auto call_target = relative_call_target(*decoded, rva);
				const auto flow = flow_of(*decoded);
				const Instruction instruction { rva, length, kind_of(*decoded), false,
					decoded->mnemonic() == ZYDIS_MNEMONIC_NOP, call_target,
					call_target && length == 5 &&
					    std::to_integer<std::uint8_t>(part->bytes[rva - part->range.begin]) == kCallRel32,
					reference(*decoded, rva) };
				nodes_.emplace(rva, Node { instruction, flow == Flow::on || flow == Flow::branch });
				const auto next = rva + length;
				if (flow == Flow::branch || flow == Flow::jump) {
					if (const auto target = absolute(*decoded, 0, rva)) {
						reach(rva, *target);
					}
				}
				if (flow == Flow::indirect_jump) {
					indirect_jumps_.emplace_back(rva, std::nullopt);
				}
				if (flow != Flow::on) {
					leaders_.insert(next);
				}
				if ((flow == Flow::on || flow == Flow::branch) && next < part->range.end) {
					work_.push_back(next);
				}
				return {};
			}

			// Every instruction that leads to this one, and whether by its branch; the bool is whether
			// the instruction is also a part's start, entered from outside the function.
			[[nodiscard]] std::pair<std::vector<std::pair<std::uint64_t, bool>>, bool> ways_into(
			    std::uint64_t rva) const
			{
				std::vector<std::pair<std::uint64_t, bool>> ways;
				const auto [first, last] = branches_into_.equal_range(rva);
				for (auto branch = first; branch != last; ++branch) {
					ways.emplace_back(branch->second, true);
				}
				if (const auto before = node_over(rva - 1, 1); before &&
				                                               *before + nodes_.at(*before).instruction.length == rva &&
				                                               nodes_.at(*before).falls_through) {
					ways.emplace_back(*before, false);
				}
				const auto entered =
				    std::ranges::any_of(parts_, [&](const Part& part) { return part.range.begin == rva; });
				return { std::move(ways), entered };
			}

			[[nodiscard]] std::optional<std::pair<std::uint64_t, bool>> only_way_into(std::uint64_t rva) const
			{
				const auto [ways, entered] = ways_into(rva);
				return ways.size() == 1 && !entered ? std::optional { ways.front() } : std::nullopt;
			}

			// Every instruction whose write of the register a path carries to this one; none where a
			// path carries a value from outside the function.
			[[nodiscard]] std::optional<std::set<std::uint64_t>> writers_before(
			    std::uint64_t rva, ZydisRegister reg) const
			{
				std::set<std::uint64_t> writers;
				std::set<std::uint64_t> seen;
				std::vector<std::uint64_t> pending { rva };
				while (!pending.empty()) {
					const auto at = pending.back();
					pending.pop_back();
					const auto [ways, entered] = ways_into(at);
					if (entered) {
						return std::nullopt;
					}
					for (const auto& way : ways) {
						if (!seen.insert(way.first).second) {
							continue;
						}
						if (writes(*decode(*part_of(way.first), way.first), reg)) {
							writers.insert(way.first);
						} else {
							pending.push_back(way.first);
						}
					}
				}
				return writers;
			}

			// The address that a RIP-relative lea at each of these gives, where they all give one.
			[[nodiscard]] std::optional<std::uint64_t> lea_address(const std::set<std::uint64_t>& writers) const
			{
				std::optional<std::uint64_t> address;
				for (const auto rva : writers) {
					const auto lea = *decode(*part_of(rva), rva);
					if (lea.mnemonic() != ZYDIS_MNEMONIC_LEA || !lea.visible(1, ZYDIS_OPERAND_TYPE_MEMORY) ||
					    lea.operands[1].mem.base != ZYDIS_REGISTER_RIP || lea.operands[0].size != 64) {
						return std::nullopt;
					}
					const auto here = absolute(lea, 1, rva);
					if (!here || (address && *address != *here)) {
						return std::nullopt;
					}
					address = here;
				}
				return address;
			}

			// The path into the jump, back to where other paths join it.
			[[nodiscard]] std::vector<Link> path_into(std::uint64_t jump) const
			{
				std::vector<Link> path { { jump, *decode(*part_of(jump), jump), false } };
				std::set<std::uint64_t> seen { jump };
				while (path.size() < kLongestWalk) {
					const auto way = only_way_into(path.back().rva);
					if (!way || !seen.insert(way->first).second) {
						break;
					}
					path.push_back({ way->first, *decode(*part_of(way->first), way->first), way->second });
				}
				return path;
			}

			// The first instruction from this step back that writes the register.
			static std::optional<std::size_t> written_at(
			    const std::vector<Link>& path, ZydisRegister reg, std::size_t from)
			{
				for (auto at = from; at < path.size(); ++at) {
					if (writes(path[at].decoded, reg)) {
						return at;
					}
				}
				return std::nullopt;
			}

			// Whether a copy from the source set the register, neither written since.
			static bool copied(const std::vector<Link>& path, std::size_t from, ZydisRegister reg, ZydisRegister source)
			{
				for (auto at = from; at < path.size(); ++at) {
					const auto& decoded = path[at].decoded;
					if (writes(decoded, reg)) {
						return is_copy(decoded) && enclosing(decoded.operands[1].reg.value) == source;
					}
					if (writes(decoded, source)) {
						return false;
					}
				}
				return false;
			}

			// How many entries the index may pick: the compare and the unsigned branch that guard it.
			static std::optional<std::uint64_t> entries_guarded(
			    const std::vector<Link>& path, std::size_t load, ZydisRegister index)
			{
				auto held = index;
				for (auto at = load + 1; at < path.size(); ++at) {
					const auto& decoded = path[at].decoded;
					if (decoded.instruction.meta.category == ZYDIS_CATEGORY_COND_BR) {
						// The compare whose flags the branch tests; a compiler may schedule moves between them.
						auto compare_at = at + 1;
						while (compare_at < path.size() && !sets_flags(path[compare_at].decoded)) {
							if (writes(path[compare_at].decoded, held)) {
								return std::nullopt;
							}
							++compare_at;
						}
						if (compare_at == path.size()) {
							return std::nullopt;
						}
						const auto& compare = path[compare_at].decoded;
						if (compare.mnemonic() != ZYDIS_MNEMONIC_CMP ||
						    !compare.visible(0, ZYDIS_OPERAND_TYPE_REGISTER) ||
						    (enclosing(compare.operands[0].reg.value) != held &&
						        !copied(path, compare_at + 1, held, enclosing(compare.operands[0].reg.value))) ||
						    !compare.visible(1, ZYDIS_OPERAND_TYPE_IMMEDIATE) ||
						    (compare.operands[1].imm.is_signed && compare.operands[1].imm.value.s < 0)) {
							return std::nullopt;
						}
						const auto limit = compare.operands[1].imm.value.u;
						const auto taken = path[at].by_branch;
						const auto branch = decoded.mnemonic();
						// ja and jae fall through, jbe and jb branch, while the index is in range.
						const auto count =
						    (branch == ZYDIS_MNEMONIC_JNBE && !taken) || (branch == ZYDIS_MNEMONIC_JBE && taken)
						        ? std::optional { limit + 1 }
						    : (branch == ZYDIS_MNEMONIC_JNB && !taken) || (branch == ZYDIS_MNEMONIC_JB && taken)
						        ? std::optional { limit }
						        : std::nullopt;
						return count && *count > 0 && *count <= kMostEntries ? count : std::nullopt;
					}
					if (writes(decoded, held)) {
						if (!is_copy(decoded)) {
							return std::nullopt;
						}
						held = enclosing(decoded.operands[1].reg.value);
					}
				}
				return std::nullopt;
			}

			// A table of 32-bit entries, each a target's distance from a base that a RIP-relative lea
			// gives: the table itself (clang, GCC) or the image (MSVC, with the table's RVA in the load):
			//   lea B, [rip + base]; mov(sxd) E, [B + I*4 + disp]; add E, B (or B, E); jmp E (or B)
			// with a cmp of I and an unsigned branch before the load that bound I.
			[[nodiscard]] std::optional<JumpTable> table_of(std::uint64_t jump) const
			{
				const auto path = path_into(jump);
				const auto& jmp = path.front().decoded;
				if (!jmp.visible(0, ZYDIS_OPERAND_TYPE_REGISTER)) {
					return std::nullopt;
				}
				const auto sum = enclosing(jmp.operands[0].reg.value);
				const auto add_at = written_at(path, sum, 1);
				if (!add_at) {
					return std::nullopt;
				}
				const auto& add = path[*add_at].decoded;
				if (add.mnemonic() != ZYDIS_MNEMONIC_ADD || !add.visible(0, ZYDIS_OPERAND_TYPE_REGISTER) ||
				    !add.visible(1, ZYDIS_OPERAND_TYPE_REGISTER) || add.operands[0].size != 64) {
					return std::nullopt;
				}
				const auto other = enclosing(add.operands[1].reg.value);
				for (const auto& [entry, base] : { std::pair { sum, other }, std::pair { other, sum } }) {
					const auto load_at = written_at(path, entry, *add_at + 1);
					if (entry == base || !load_at) {
						continue;
					}
					// The base is often set before a loop that goes through the table each time, and set
					// again wherever the compiler found a register for it.
					const auto lea_at = written_at(path, base, *add_at + 1);
					const auto writers = lea_at ? std::optional { std::set { path[*lea_at].rva } }
					                            : writers_before(path.back().rva, base);
					if ((lea_at && *lea_at < *load_at) || !writers) {
						continue;
					}
					const auto& load = path[*load_at].decoded;
					const auto sign_extends = load.mnemonic() == ZYDIS_MNEMONIC_MOVSXD && load.operands[0].size == 64;
					const auto zero_extends = load.mnemonic() == ZYDIS_MNEMONIC_MOV && load.operands[0].size == 32;
					const auto& memory = load.operands[1];
					if ((!sign_extends && !zero_extends) || !load.visible(1, ZYDIS_OPERAND_TYPE_MEMORY) ||
					    memory.size != 32 || enclosing(memory.mem.base) != base ||
					    memory.mem.index == ZYDIS_REGISTER_NONE || memory.mem.scale != kEntrySize) {
						continue;
					}
					const auto base_rva = lea_address(*writers);
					const auto count = entries_guarded(path, *load_at, enclosing(memory.mem.index));
					if (!base_rva || !count) {
						continue;
					}
					return entries(
					    *base_rva, *base_rva + static_cast<std::uint64_t>(memory.mem.disp.value), *count, sign_extends);
				}
				return std::nullopt;
			}

			[[nodiscard]] std::optional<JumpTable> entries(
			    std::uint64_t base, std::uint64_t begin, std::uint64_t count, bool sign_extends) const
			{
				const auto bytes = image_.in_file(begin, count * kEntrySize);
				if (!bytes) {
					return std::nullopt;
				}
				JumpTable table { begin, begin + count * kEntrySize, {} };
				for (std::uint64_t i = 0; i < count; ++i) {
					std::uint32_t entry;
					std::memcpy(&entry, bytes->data() + i * kEntrySize, sizeof entry);
					const auto distance =
					    sign_extends ? static_cast<std::uint64_t>(std::int64_t { static_cast<std::int32_t>(entry) })
					                 : std::uint64_t { entry };
					table.targets.push_back(base + distance);
					if (!part_of(table.targets.back())) {
						return std::nullopt;
					}
				}
				// Inside the parts, the table is data that no instruction may share.
				const auto in_parts = std::ranges::any_of(parts_,
				    [&](const Part& part) { return table.begin < part.range.end && part.range.begin < table.end; });
				if (in_parts) {
					const auto* const part = part_of(table.begin);
					const auto other = table_over(table.begin, table.end - table.begin);
					if (!part || table.end > part->range.end || node_over(table.begin, table.end - table.begin) ||
					    (other && *other != std::pair { table.begin, table.end })) {
						return std::nullopt;
					}
				}
				return table;
			}

			std::optional<JumpTable> resolve(std::uint64_t jump)
			{
				auto table = table_of(jump);
				if (!table) {
					return std::nullopt;
				}
				if (part_of(table->begin)) {
					tables_.emplace(table->begin, table->end);
				}
				for (const auto target : table->targets) {
					reach(jump, target);
				}
				return table;
			}

			const PeImage& image_;
			std::vector<Part> parts_;
			ZydisDecoder decoder_;
			std::map<std::uint64_t, Node> nodes_;
			std::set<std::uint64_t> leaders_;
			std::multimap<std::uint64_t, std::uint64_t> branches_into_;  // a target and each branch to it
			std::vector<std::pair<std::uint64_t, std::optional<JumpTable>>>
			    indirect_jumps_;                             // and its table, once found
			std::map<std::uint64_t, std::uint64_t> tables_;  // inside the parts: begin, end
			std::vector<std::uint64_t> work_;
		};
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
			if (operands[i].size) {
				out += std::to_string(operands[i].size);
			}
		}
		return out;
	}

	Result<FunctionCode> decode_function(const PeImage& image, std::span<const CodeRange> parts)
	{
		ZydisDecoder decoder;
		if (!ZYAN_SUCCESS(ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64))) {
			return fail("the x86-64 decoder does not start");
		}
		std::vector<Part> with_bytes;
		for (const auto& part : parts) {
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
