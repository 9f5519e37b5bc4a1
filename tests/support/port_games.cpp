#include "tests/support/port_games.h"
#include "Plugin/game_version.h"

#include "Plugin/shared/call_sites.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace port_games
{
	namespace
	{
		constexpr std::uint32_t kTextRva = pe_writer::section_rva(0);
		constexpr std::uint32_t kXdataRva = pe_writer::section_rva(kXdataSection);
		constexpr std::uint32_t kPdataRva = pe_writer::section_rva(2);
		constexpr std::uint32_t kDataRva = pe_writer::section_rva(3);
		constexpr std::uint64_t kHelperId = 900000;  // the callees' ids follow it
		constexpr char kNop = '\x90';
		constexpr char kRet = '\xC3';
		constexpr std::uint8_t kVersion1 = 1;
		constexpr std::uint8_t kChainInfo = 0x4 << 3;
		constexpr int kCases = 3;  // of a switch: two that return, and the site's block

		template <class T>
		void append(std::string& out, T value)
		{
			addrlib_writer::append(out, value);
		}

		template <class T>
		void put(std::string& out, std::size_t at, T value)
		{
			std::memcpy(out.data() + at, &value, sizeof value);
		}

		// The code section, written at its end.
		class Code
		{
		public:
			[[nodiscard]] std::uint32_t rva() const { return kTextRva + static_cast<std::uint32_t>(bytes_.size()); }

			void bytes(std::string_view bytes) { bytes_ += bytes; }

			// A 32-bit displacement to the target from the end of its four bytes.
			void to(std::uint32_t target) { append(bytes_, static_cast<std::int32_t>(target - (rva() + 4))); }

			// Four bytes to fill once what they hold is placed.
			std::size_t later()
			{
				bytes_.append(4, '\0');
				return bytes_.size() - 4;
			}

			void fill_later_with(std::size_t at, std::uint32_t value) { put(bytes_, at, value); }
			void fill_later_to(std::size_t at, std::uint32_t target)
			{
				put(bytes_, at, static_cast<std::int32_t>(target - (kTextRva + static_cast<std::uint32_t>(at) + 4)));
			}

			void call(std::uint32_t target)
			{
				bytes_ += '\xE8';
				to(target);
			}

			// mov rax, imm64 with E8 and the displacement to the target in its immediate.
			void decoy(std::uint32_t target)
			{
				bytes_ += "\x48\xB8\xE8";
				to(target);
				bytes_ += std::string(3, '\0');
			}

			void fill_to(std::uint32_t at)
			{
				if (at < rva()) {
					throw std::logic_error("the layout places a call inside the code before it");
				}
				bytes_.append(at - rva(), kNop);
			}

			void ret() { bytes_ += kRet; }

			void align() { bytes_.append((16 - bytes_.size() % 16) % 16, '\xCC'); }

			[[nodiscard]] std::string section(std::uint32_t limit) const
			{
				if (rva() > limit) {
					throw std::logic_error("the functions run into the callees");
				}
				auto out = bytes_;
				out.resize(limit - kTextRva, '\xCC');
				return out;
			}

		private:
			std::string bytes_;
		};

		struct Part
		{
			std::uint32_t begin;
			std::uint32_t end;
			int parent = -1;  // the part it is chained to, by index
			int codes = 0;    // unwind codes in its info
		};

		// What the site's blocks refer to: texts and one DLL's imports, at addresses that the gap moves.
		struct Referred
		{
			std::string bytes;
			std::array<std::uint32_t, 7> reference_rva {};
			std::optional<pe_writer::DataDirectory> imports;
		};

		std::uint32_t data_rva(const std::string& bytes)
		{
			return kDataRva + static_cast<std::uint32_t>(bytes.size());
		}

		Referred referred(const Design& design, const std::array<std::uint32_t, 7>& callee_rva)
		{
			using Kind = Reference::Kind;
			Referred out;
			out.bytes.append(design.callee_gap, '\0');
			std::vector<std::string> imports;
			for (const auto& layout : design.sites) {
				const auto& name = layout.reference.name;
				if (layout.reference.kind == Kind::import && std::ranges::find(imports, name) == imports.end()) {
					imports.push_back(name);
				}
			}
			for (std::size_t i = 0; i < design.sites.size(); ++i) {
				const auto& reference = design.sites[i].reference;
				if (reference.kind == Kind::text || reference.kind == Kind::wide) {
					out.reference_rva[i] = data_rva(out.bytes);
					for (const char c : reference.name) {
						out.bytes += c;
						if (reference.kind == Kind::wide) {
							out.bytes += '\0';
						}
					}
					out.bytes.append(reference.kind == Kind::wide ? 2 : 1, '\0');
				} else if (reference.kind == Kind::function) {
					out.reference_rva[i] = callee_rva[static_cast<std::size_t>(reference.site - 1)];
				}
			}
			if (imports.empty()) {
				return out;
			}
			// One descriptor and the zero one, the lookup and address tables, the names, the DLL's name.
			out.bytes.resize((out.bytes.size() + 7) & ~std::size_t { 7 });
			const auto descriptors = out.bytes.size();
			const auto slots = 8 * (imports.size() + 1);
			const auto lookup = descriptors + 40;
			const auto address = lookup + slots;
			out.bytes.resize(address + slots);
			for (std::size_t n = 0; n < imports.size(); ++n) {
				const auto hint_name = data_rva(out.bytes);
				append(out.bytes, std::uint16_t { 0 });
				out.bytes += imports[n] + '\0';
				out.bytes.resize((out.bytes.size() + 1) & ~std::size_t { 1 });
				put(out.bytes, lookup + 8 * n, std::uint64_t { hint_name });
				put(out.bytes, address + 8 * n, std::uint64_t { hint_name });
				for (std::size_t i = 0; i < design.sites.size(); ++i) {
					const auto& reference = design.sites[i].reference;
					if (reference.kind == Kind::import && reference.name == imports[n]) {
						out.reference_rva[i] = kDataRva + static_cast<std::uint32_t>(address + 8 * n);
					}
				}
			}
			const auto dll = data_rva(out.bytes);
			out.bytes += std::string { "KERNEL32.dll" } + '\0';
			put(out.bytes, descriptors, kDataRva + static_cast<std::uint32_t>(lookup));
			put(out.bytes, descriptors + 12, dll);
			put(out.bytes, descriptors + 16, kDataRva + static_cast<std::uint32_t>(address));
			out.imports = pe_writer::DataDirectory { kDataRva + static_cast<std::uint32_t>(descriptors), 40 };
			return out;
		}

		// The site's block up to its call, which lies at the offset from the part's start, then the
		// calls after it and the way out.
		void site_block(Code& code, const Layout& layout, std::uint32_t part, std::uint32_t callee,
		    std::uint32_t reference, std::uint32_t& block, std::uint32_t& site)
		{
			using Kind = Reference::Kind;
			const auto kind = layout.reference.kind;
			const auto data = layout.data == Data::fake_call ? 10 : layout.data == Data::swallow ? 5 : 0;
			const auto before = static_cast<std::uint32_t>(3 + (kind == Kind::none ? 0 : 7) + data + layout.padding);
			code.fill_to(part + layout.offset - before);
			block = code.rva();
			code.bytes("\x48\x89\xD9");  // mov rcx, rbx
			if (kind != Kind::none) {
				code.bytes(kind == Kind::import ? "\x48\x8B\x15" : "\x48\x8D\x15");  // mov or lea rdx, [rip + …]
				code.to(reference);
			}
			if (layout.data == Data::fake_call) {
				code.bytes(std::string { "\xEB\x08\x00\x00", 4 });
				code.call(callee);
				code.bytes("\xB8");
			} else if (layout.data == Data::swallow) {
				code.bytes(std::string { "\xEB\x03\x00\x00\xB8", 5 });
			}
			code.fill_to(code.rva() + static_cast<std::uint32_t>(layout.padding));
			site = code.rva();
			if (layout.call) {
				code.call(callee);
			} else {
				code.fill_to(code.rva() + 5);
			}
			for (int i = 0; i < layout.after; ++i) {
				code.call(callee);
			}
			if (layout.tail_branches) {
				code.bytes("\x0F\x84");  // je
				code.to(callee);
				code.bytes("\xE9");  // jmp
				code.to(callee);
			} else {
				code.ret();
			}
		}

		// Where the first block's way on names the site's block, once that is placed.
		struct WayOn
		{
			std::optional<std::size_t> at;
			bool entry = false;       // a jump table's
			std::uint32_t from = 0;   // what the entry counts from
			std::uint32_t table = 0;  // where the table lies
		};

		WayOn way_on(Code& code, Way way)
		{
			if (way == Way::none) {
				code.ret();
				return {};
			}
			if (way == Way::jump) {
				code.bytes("\xE9");
				return { code.later() };
			}
			if (way == Way::branch) {
				code.bytes("\x85\xC9\x0F\x85");  // test ecx, ecx; jne to the helper
				code.to(kHelperRva);
				return {};
			}
			// An interpreter's loop: the base set once before it, the index copied before its compare
			// and a move scheduled between the compare and its branch; the cases go round again.
			const auto looped = way == Way::looped_table || way == Way::table_with_another_base;
			std::size_t to_default = 0;
			std::size_t base = 0;
			std::optional<std::size_t> table_rva;
			std::uint32_t loop = 0;
			if (looped) {
				code.bytes("\x48\x8D\x2D");  // lea rbp, [rip + the table]
				base = code.later();
				code.bytes("\x85\xC9\x75\x01\x90");  // test ecx, ecx; jne over a nop to the loop's head
				loop = code.rva();
				code.bytes("\x89\xC8\x83\xF9\x02\x4D\x89\xC8\x0F\x87");  // mov eax, ecx; cmp ecx, 2; mov r8, r9; ja
				to_default = code.later();
				code.bytes(
				    std::string { "\x48\x63\x44\x85\x00\x48\x01\xE8", 8 });  // movsxd rax, [rbp + rax*4]; add rax, rbp
			} else {
				code.bytes("\x83\xF9\x02\x0F\x87");  // cmp ecx, 2; ja to the default case
				to_default = code.later();
				code.bytes("\x48\x8D\x15");  // lea rdx, [rip + the table, or the image's base]
				base = code.later();
				if (way == Way::table_relative_table) {
					code.bytes("\x48\x63\x04\x8A");  // movsxd rax, dword [rdx + rcx*4]
				} else {
					code.bytes("\x8B\x84\x8A");  // mov eax, dword [rdx + rcx*4 + the table's rva]
					table_rva = code.later();
				}
				code.bytes("\x48\x01\xD0");  // add rax, rdx
			}
			code.bytes("\xFF\xE0");  // jmp rax
			const auto table = code.rva();
			const auto from = way == Way::image_relative_table ? 0 : table;
			code.fill_later_to(base, from);
			if (table_rva) {
				code.fill_later_with(*table_rva, table);
			}
			std::vector<std::size_t> entries;
			for (int i = 0; i < kCases; ++i) {
				entries.push_back(code.later());
			}
			for (int i = 0; i + 1 < kCases; ++i) {
				code.fill_later_with(entries[static_cast<std::size_t>(i)], code.rva() - from);
				if (!looped) {
					code.ret();
					continue;
				}
				// Round again: after a call, which keeps rbp; with the base set again; or with another base.
				if (i == 0 && way == Way::looped_table) {
					code.call(kHelperRva);
				} else {
					code.bytes("\x48\x8D\x2D");  // lea rbp, [rip + …]
					code.to(way == Way::looped_table ? table : kHelperRva);
				}
				code.bytes("\xE9");
				code.to(loop);
			}
			code.fill_later_to(to_default, code.rva());
			code.ret();
			return { entries.back(), true, from, table };
		}

		void lead_to(Code& code, const WayOn& way, std::uint32_t block)
		{
			if (!way.at) {
				return;
			}
			if (way.entry) {
				code.fill_later_with(*way.at, block - way.from);
			} else {
				code.fill_later_to(*way.at, block);
			}
		}
	}

	std::uint64_t callee_id(int number)
	{
		return kHelperId + static_cast<std::uint64_t>(number);
	}

	Design made_for()
	{
		Design design { { VANTREL_GAME_VERSION_PARTS }, {}, 0x10 };
		for (std::size_t i = 0; i < design.sites.size(); ++i) {
			design.sites[i].offset = static_cast<std::uint32_t>(kMadeForRow.sites[i].offset);
		}
		return design;
	}

	Design moved()
	{
		auto design = made_for();
		design.version = { 1, 10, 99, 0 };
		design.callee_gap = 0x20;
		for (std::size_t i = 0; i < design.sites.size(); ++i) {
			design.sites[i].offset += 7 * static_cast<std::uint32_t>(i + 1);
		}
		return design;
	}

	Built build(const Design& design)
	{
		Built built;
		for (std::size_t i = 0; i < built.callee_rva.size(); ++i) {
			built.callee_rva[i] = kHelperRva + design.callee_gap * static_cast<std::uint32_t>(i + 1);
		}
		const auto referred_to = referred(design, built.callee_rva);
		Code code;
		std::vector<Part> parts;
		std::array<int, 7> hot_part {};
		std::array<WayOn, 7> ways {};
		const auto functions = [&] {
			for (std::size_t i = 0; i < design.sites.size(); ++i) {
				const auto& layout = design.sites[i];
				const auto callee = built.callee_rva[i];
				code.align();
				const auto start = code.rva();
				built.function_rva[i] = start;
				code.call(kHelperRva);
				if (layout.decoy) {
					code.decoy(callee);
				}
				for (int n = 0; n < layout.before; ++n) {
					code.call(callee);
				}
				for (int n = 0; n < layout.like; ++n) {
					code.bytes(std::string { "\xEB\x00\x48\x89\xD9", 5 });  // jmp on; mov rcx, rbx
					code.call(callee);
				}
				ways[i] = way_on(code, layout.way);
				built.table_rva[i] = ways[i].table;
				if (layout.cold_parts == 0) {
					site_block(code, layout, start, callee, referred_to.reference_rva[i], built.block_rva[i],
					    built.site_rva[i]);
				}
				if (layout.unreached_call) {
					code.call(callee);
					code.ret();
				}
				hot_part[i] = static_cast<int>(parts.size());
				built.function_end[i] = code.rva();
				parts.push_back({ start, code.rva() });
			}
		};
		// Cold parts are written apart from their functions, and chained to them once both are placed.
		std::vector<std::pair<std::size_t, int>> cold;  // the site, and the part before in its chain (-1: the hot part)
		const auto cold_parts = [&] {
			for (std::size_t i = 0; i < design.sites.size(); ++i) {
				const auto& layout = design.sites[i];
				for (int n = 1; n <= layout.cold_parts; ++n) {
					code.align();
					const auto start = code.rva();
					if (n == layout.cold_parts) {
						site_block(code, layout, start, built.callee_rva[i], referred_to.reference_rva[i],
						    built.block_rva[i], built.site_rva[i]);
					} else {
						code.fill_to(start + 3);
						code.ret();
					}
					cold.emplace_back(i, n == 1 ? -1 : static_cast<int>(parts.size()) - 1);
					parts.push_back({ start, code.rva(), -1, layout.unwind_codes });
				}
			}
		};
		if (design.cold_first) {
			cold_parts();
			functions();
		} else {
			functions();
			cold_parts();
		}
		for (std::size_t i = 0; i < ways.size(); ++i) {
			lead_to(code, ways[i], built.block_rva[i]);
		}
		for (std::size_t c = 0, part = 0; part < parts.size(); ++part) {
			if (std::ranges::find(hot_part, static_cast<int>(part)) != hot_part.end()) {
				continue;
			}
			const auto [site, before] = cold[c++];
			parts[part].parent = before < 0 ? hot_part[site] : before;
		}

		// Unwind info in the parts' order: a plain one, or one whose codes, kept in pairs, are followed by
		// its parent's entry.
		std::string xdata;
		std::vector<std::uint32_t> unwind(parts.size());
		std::vector<std::size_t> parent_slot(parts.size());
		for (std::size_t p = 0; p < parts.size(); ++p) {
			unwind[p] = kXdataRva + static_cast<std::uint32_t>(xdata.size());
			const auto codes = static_cast<std::uint8_t>(parts[p].codes);
			xdata += static_cast<char>(kVersion1 | (parts[p].parent < 0 ? 0 : kChainInfo));
			xdata += std::string { '\0', static_cast<char>(codes), '\0' };
			for (int n = 0; n < codes; ++n) {
				xdata += "\x04\x62";  // at 4: UWOP_ALLOC_SMALL of 56 bytes
			}
			xdata.append(codes % 2 * 2, '\0');
			if (parts[p].parent >= 0) {
				const auto& parent = parts[static_cast<std::size_t>(parts[p].parent)];
				append(xdata, parent.begin);
				append(xdata, parent.end);
				parent_slot[p] = xdata.size();
				append(xdata, std::uint32_t { 0 });  // filled below, once every part has its info
			}
		}
		for (std::size_t p = 0; p < parts.size(); ++p) {
			if (parts[p].parent >= 0) {
				put(xdata, parent_slot[p], unwind[static_cast<std::size_t>(parts[p].parent)]);
			}
		}
		std::vector<std::size_t> by_begin(parts.size());
		for (std::size_t p = 0; p < parts.size(); ++p) {
			by_begin[p] = p;
		}
		std::ranges::sort(by_begin, {}, [&](std::size_t p) { return parts[p].begin; });
		std::string pdata;
		for (const auto p : by_begin) {
			append(pdata, parts[p].begin);
			append(pdata, parts[p].end);
			append(pdata, unwind[p]);
		}

		std::string text = code.section(kHelperRva);
		text += kRet;
		for (std::size_t i = 0; i < built.callee_rva.size(); ++i) {
			const auto at = built.callee_rva[i] - kTextRva;
			text.resize(at, '\xCC');
			text += kRet;
		}
		text.resize(0x1000, '\xCC');

		built.game.image.sections = {
			{ ".text", pe_writer::kCode, text },
			{ ".rdata", pe_writer::kReadOnly, xdata },
			{ ".pdata", pe_writer::kReadOnly, pdata },
			{ ".data", pe_writer::kData, referred_to.bytes },
		};
		built.game.image.exceptions = pe_writer::DataDirectory { kPdataRva, static_cast<std::uint32_t>(pdata.size()) };
		built.game.image.imports = referred_to.imports;
		const auto& v = design.version;
		built.game.image.version = pe_writer::VersionResource {
			std::to_string(v[0]) + '.' + std::to_string(v[1]) + '.' + std::to_string(v[2]) + '.' + std::to_string(v[3])
		};
		for (std::size_t i = 0; i < built.function_rva.size(); ++i) {
			built.game.entries.push_back({ kMadeForRow.sites[i].id, built.function_rva[i] });
			built.game.entries.push_back({ callee_id(static_cast<int>(i + 1)), built.callee_rva[i] });
		}
		built.game.entries.push_back({ kHelperId, kHelperRva });
		return built;
	}
}
