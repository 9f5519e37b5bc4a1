#include "tools/port/jump_table.h"

#include <cstring>
#include <set>
#include <utility>

namespace port
{
	namespace
	{
		using x86::enclosing;
		using x86::writes;

		constexpr std::size_t kLongestWalk = 32;         // instructions back from the jump
		constexpr std::uint64_t kMostEntries = 0x10000;  // of one table
		constexpr std::uint64_t kEntrySize = 4;

		// One step back along the path into the jump: the instruction, and whether it leads on by its branch.
		struct Link
		{
			std::uint64_t rva;
			x86::Decoded decoded;
			bool by_branch;
		};

		using Path = std::vector<Link>;

		class Reader
		{
		public:
			Reader(const REL::PeImage& image, const KnownPaths& paths) : image_(image), paths_(paths) {}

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
					if (auto table = table_added(path, *add_at, entry, base)) {
						return table;
					}
				}
				return std::nullopt;
			}

		private:
			// The path into the jump, back to where other paths join it.
			[[nodiscard]] Path path_into(std::uint64_t jump) const
			{
				Path path { { jump, paths_.decoded(jump), false } };
				std::set<std::uint64_t> seen { jump };
				while (path.size() < kLongestWalk) {
					const auto ways = paths_.ways_into(path.back().rva);
					if (!ways || ways->size() != 1 || !seen.insert(ways->front().from).second) {
						break;
					}
					const auto way = ways->front();
					path.push_back({ way.from, paths_.decoded(way.from), way.by_branch });
				}
				return path;
			}

			// The first instruction from this step back that writes the register.
			static std::optional<std::size_t> written_at(const Path& path, ZydisRegister reg, std::size_t from)
			{
				for (auto at = from; at < path.size(); ++at) {
					if (writes(path[at].decoded, reg)) {
						return at;
					}
				}
				return std::nullopt;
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
					const auto ways = paths_.ways_into(pending.back());
					pending.pop_back();
					if (!ways) {
						return std::nullopt;
					}
					for (const auto& way : *ways) {
						if (!seen.insert(way.from).second) {
							continue;
						}
						if (writes(paths_.decoded(way.from), reg)) {
							writers.insert(way.from);
						} else {
							pending.push_back(way.from);
						}
					}
				}
				return writers;
			}

			// The address that the RIP-relative lea at each of these gives, where they all give one.
			[[nodiscard]] std::optional<std::uint64_t> lea_address(const std::set<std::uint64_t>& writers) const
			{
				std::optional<std::uint64_t> address;
				for (const auto rva : writers) {
					const auto here = x86::lea_address(paths_.decoded(rva), rva);
					if (!here || (address && *address != *here)) {
						return std::nullopt;
					}
					address = here;
				}
				return address;
			}

			// Whether a copy from the source set the register, neither written since.
			static bool copied(const Path& path, std::size_t from, ZydisRegister reg, ZydisRegister source)
			{
				for (auto at = from; at < path.size(); ++at) {
					const auto& decoded = path[at].decoded;
					if (writes(decoded, reg)) {
						return x86::is_copy(decoded) && enclosing(decoded.operands[1].reg.value) == source;
					}
					if (writes(decoded, source)) {
						return false;
					}
				}
				return false;
			}

			// How many entries the index may pick: the compare and the unsigned branch that guard it.
			static std::optional<std::uint64_t> entries_guarded(const Path& path, std::size_t load, ZydisRegister index)
			{
				auto held = index;
				for (auto at = load + 1; at < path.size(); ++at) {
					const auto& decoded = path[at].decoded;
					if (decoded.instruction.meta.category == ZYDIS_CATEGORY_COND_BR) {
						return entries_below(path, at, held);
					}
					if (writes(decoded, held)) {
						if (!x86::is_copy(decoded)) {
							return std::nullopt;
						}
						held = enclosing(decoded.operands[1].reg.value);
					}
				}
				return std::nullopt;
			}

			static std::optional<std::uint64_t> entries_below(
			    const Path& path, std::size_t branch_at, ZydisRegister held)
			{
				// The compare whose flags the branch tests; a compiler may schedule moves between them.
				auto compare_at = branch_at + 1;
				while (compare_at < path.size() && !x86::sets_flags(path[compare_at].decoded)) {
					if (writes(path[compare_at].decoded, held)) {
						return std::nullopt;
					}
					++compare_at;
				}
				if (compare_at == path.size()) {
					return std::nullopt;
				}
				const auto& compare = path[compare_at].decoded;
				if (compare.mnemonic() != ZYDIS_MNEMONIC_CMP || !compare.visible(0, ZYDIS_OPERAND_TYPE_REGISTER) ||
				    !compare.visible(1, ZYDIS_OPERAND_TYPE_IMMEDIATE) ||
				    (compare.operands[1].imm.is_signed && compare.operands[1].imm.value.s < 0)) {
					return std::nullopt;
				}
				const auto compared = enclosing(compare.operands[0].reg.value);
				if (compared != held && !copied(path, compare_at + 1, held, compared)) {
					return std::nullopt;
				}
				const auto limit = compare.operands[1].imm.value.u;
				const auto taken = path[branch_at].by_branch;
				const auto branch = path[branch_at].decoded.mnemonic();
				// ja and jae fall through, jbe and jb branch, while the index is in range.
				const auto count = (branch == ZYDIS_MNEMONIC_JNBE && !taken) || (branch == ZYDIS_MNEMONIC_JBE && taken)
				                       ? std::optional { limit + 1 }
				                   : (branch == ZYDIS_MNEMONIC_JNB && !taken) || (branch == ZYDIS_MNEMONIC_JB && taken)
				                       ? std::optional { limit }
				                       : std::nullopt;
				return count && *count > 0 && *count <= kMostEntries ? count : std::nullopt;
			}

			// The table whose entry the add adds to its base.
			[[nodiscard]] std::optional<JumpTable> table_added(
			    const Path& path, std::size_t add_at, ZydisRegister entry, ZydisRegister base) const
			{
				const auto load_at = written_at(path, entry, add_at + 1);
				if (entry == base || !load_at) {
					return std::nullopt;
				}
				// The base is often set before a loop that goes through the table each time, and set
				// again wherever the compiler found a register for it.
				const auto lea_at = written_at(path, base, add_at + 1);
				const auto writers =
				    lea_at ? std::optional { std::set { path[*lea_at].rva } } : writers_before(path.back().rva, base);
				if ((lea_at && *lea_at < *load_at) || !writers) {
					return std::nullopt;
				}
				const auto& load = path[*load_at].decoded;
				const auto sign_extends = load.mnemonic() == ZYDIS_MNEMONIC_MOVSXD && load.operands[0].size == 64;
				const auto zero_extends = load.mnemonic() == ZYDIS_MNEMONIC_MOV && load.operands[0].size == 32;
				const auto& memory = load.operands[1];
				if ((!sign_extends && !zero_extends) || !load.visible(1, ZYDIS_OPERAND_TYPE_MEMORY) ||
				    memory.size != 32 || enclosing(memory.mem.base) != base ||
				    memory.mem.index == ZYDIS_REGISTER_NONE || memory.mem.scale != kEntrySize) {
					return std::nullopt;
				}
				const auto base_rva = lea_address(*writers);
				const auto count = entries_guarded(path, *load_at, enclosing(memory.mem.index));
				if (!base_rva || !count) {
					return std::nullopt;
				}
				return entries(
				    *base_rva, *base_rva + static_cast<std::uint64_t>(memory.mem.disp.value), *count, sign_extends);
			}

			[[nodiscard]] std::optional<JumpTable> entries(
			    std::uint64_t base, std::uint64_t begin, std::uint64_t count, bool sign_extends) const
			{
				const auto bytes = image_.in_file(begin, count * kEntrySize);
				if (!bytes || !paths_.may_hold_table(begin, begin + count * kEntrySize)) {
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
					if (!paths_.in_parts(table.targets.back())) {
						return std::nullopt;
					}
				}
				return table;
			}

			const REL::PeImage& image_;
			const KnownPaths& paths_;
		};
	}

	std::optional<JumpTable> read_jump_table(const REL::PeImage& image, const KnownPaths& paths, std::uint64_t jump)
	{
		return Reader { image, paths }.table_of(jump);
	}
}
