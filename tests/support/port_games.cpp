#include "tests/support/port_games.h"
#include "Plugin/game_version.h"

#include "Plugin/shared/call_sites.h"

#include <algorithm>
#include <cstring>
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
		constexpr std::uint64_t kHelperId = 900000;  // the callees' ids follow it
		constexpr char kNop = '\x90';
		constexpr char kRet = '\xC3';
		constexpr std::uint8_t kVersion1 = 1;
		constexpr std::uint8_t kChainInfo = 0x4 << 3;

		template <class T>
		void append(std::string& out, T value)
		{
			addrlib_writer::append(out, value);
		}

		// The code section, written at its end.
		class Code
		{
		public:
			[[nodiscard]] std::uint32_t rva() const { return kTextRva + static_cast<std::uint32_t>(bytes_.size()); }

			void call(std::uint32_t target)
			{
				bytes_ += '\xE8';
				append(bytes_, static_cast<std::int32_t>(target - (rva() + 4)));
			}

			// mov rax, imm64 with E8 and the displacement to the target in its immediate.
			void decoy(std::uint32_t target)
			{
				bytes_ += "\x48\xB8\xE8";
				append(bytes_, static_cast<std::int32_t>(target - (rva() + 4)));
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
		};

		// The site's call, or filler in its place, then the calls after it.
		void site_call(Code& code, const Layout& layout, std::uint32_t callee, std::uint32_t& site)
		{
			site = code.rva();
			if (layout.call) {
				code.call(callee);
			} else {
				code.fill_to(code.rva() + 5);
			}
			for (int i = 0; i < layout.after; ++i) {
				code.call(callee);
			}
			code.ret();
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
		Code code;
		std::vector<Part> parts;
		std::array<int, 7> hot_part {};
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
				if (layout.cold_parts == 0) {
					code.fill_to(start + layout.offset);
					site_call(code, layout, callee, built.site_rva[i]);
				} else {
					code.ret();
				}
				hot_part[i] = static_cast<int>(parts.size());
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
						code.fill_to(start + layout.offset);
						site_call(code, layout, built.callee_rva[i], built.site_rva[i]);
					} else {
						code.fill_to(start + 3);
						code.ret();
					}
					cold.emplace_back(i, n == 1 ? -1 : static_cast<int>(parts.size()) - 1);
					parts.push_back({ start, code.rva() });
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
		for (std::size_t c = 0, part = 0; part < parts.size(); ++part) {
			if (std::ranges::find(hot_part, static_cast<int>(part)) != hot_part.end()) {
				continue;
			}
			const auto [site, before] = cold[c++];
			parts[part].parent = before < 0 ? hot_part[site] : before;
		}

		// Unwind info in the parts' order: a plain one, or one that ends with its parent's entry.
		std::string xdata;
		std::vector<std::uint32_t> unwind(parts.size());
		for (std::size_t p = 0; p < parts.size(); ++p) {
			unwind[p] = kXdataRva + static_cast<std::uint32_t>(xdata.size());
			xdata += static_cast<char>(kVersion1 | (parts[p].parent < 0 ? 0 : kChainInfo));
			xdata += std::string(3, '\0');
			if (parts[p].parent >= 0) {
				const auto& parent = parts[static_cast<std::size_t>(parts[p].parent)];
				append(xdata, parent.begin);
				append(xdata, parent.end);
				append(xdata, std::uint32_t { 0 });  // filled below, once every part has its info
			}
		}
		for (std::size_t p = 0; p < parts.size(); ++p) {
			if (parts[p].parent >= 0) {
				const auto at = unwind[p] - kXdataRva + 12;
				std::memcpy(xdata.data() + at, &unwind[static_cast<std::size_t>(parts[p].parent)], 4);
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
		};
		built.game.image.exceptions = pe_writer::DataDirectory { kPdataRva, static_cast<std::uint32_t>(pdata.size()) };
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
