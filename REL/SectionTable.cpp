/*
 * Finds a module's segments by walking the PE headers of its mapped image. read_segments follows
 * the DOS header to the NT headers, steps over the optional header to the section table, and tests
 * each examined section against kRules, whose index is the slot the segment is stored in. Kinds
 * without a matching section keep their value-initialized entry.
 */
#include "REL/SectionTable.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace REL
{
	namespace
	{
#pragma pack(push, 1)
		// The start of the NT headers, up to the optional header:
		// 00 Signature | 04 Machine | 06 NumberOfSections | 08 TimeDateStamp
		// 0C PointerToSymbolTable | 10 NumberOfSymbols | 14 SizeOfOptionalHeader | 16 Characteristics
		struct NtHeadersStart
		{
			std::uint32_t signature;
			std::uint16_t machine;
			std::uint16_t section_count;
			std::byte stamp_and_symbols[12];
			std::uint16_t optional_header_size;
			std::uint16_t characteristics;
		};
		// Headers are copied byte for byte into these structs, so their layouts must match the
		// file format exactly.
		static_assert(offsetof(NtHeadersStart, section_count) == 6);
		static_assert(offsetof(NtHeadersStart, optional_header_size) == 20);
		static_assert(sizeof(NtHeadersStart) == 24);

		// 00 Name[8] | 08 VirtualSize | 0C VirtualAddress | 10 SizeOfRawData | 14 PointerToRawData
		// 18 PointerToRelocations | 1C PointerToLinenumbers | 20 NumberOfRelocations | 22 NumberOfLinenumbers
		// 24 Characteristics
		struct SectionHeader
		{
			char name[8];
			std::uint32_t virtual_size;
			std::uint32_t virtual_address;
			std::byte file_layout[20];
			std::uint32_t characteristics;
		};
		static_assert(offsetof(SectionHeader, virtual_size) == 8);
		static_assert(offsetof(SectionHeader, virtual_address) == 12);
		static_assert(offsetof(SectionHeader, characteristics) == 36);
		static_assert(sizeof(SectionHeader) == 40);
#pragma pack(pop)

		constexpr std::size_t kNtHeadersOffsetField = 0x3C;  // e_lfanew of the DOS header

		constexpr std::uint32_t kExecute = 0x20000000;  // IMAGE_SCN_MEM_EXECUTE
		constexpr std::uint32_t kWrite = 0x80000000;    // IMAGE_SCN_MEM_WRITE

		struct SegmentRule
		{
			std::string_view name;  // compared with the start of the section's name
			std::uint32_t flags;    // all of them must be set
		};

		// Indexed by SegmentKind.
		constexpr SegmentRule kRules[] = {
			{ ".text", kExecute },
			{ ".idata", 0 },
			{ ".rdata", 0 },
			{ ".data", 0 },
			{ ".pdata", 0 },
			{ ".tls", 0 },
			{ ".text", kWrite },
			{ ".gfids", 0 },
		};
		static_assert(std::size(kRules) == static_cast<std::size_t>(SegmentKind::total));

		template <class T>
		T read(const std::byte* at)
		{
			// Copied rather than cast, since the address need not be aligned for T.
			T value;
			std::memcpy(&value, at, sizeof value);
			return value;
		}

		bool matches(const SegmentRule& rule, const SectionHeader& section)
		{
			// Compares a prefix, as an eight-character name has no terminator; .textbss therefore
			// also matches .text. Flags of 0 accept any characteristics.
			return std::string_view { section.name, rule.name.size() } == rule.name &&
			       (section.characteristics & rule.flags) == rule.flags;
		}
	}

	Segments read_segments(const std::byte* image, std::uint64_t base)
	{
		const auto nt = image + read<std::int32_t>(image + kNtHeadersOffsetField);
		const auto headers = read<NtHeadersStart>(nt);
		// With the NT headers at 0x80 and an optional header of 0xF0 bytes, the table starts at
		// 0x80 + 0x18 + 0xF0 = 0x188.
		const auto first_section = nt + sizeof(NtHeadersStart) + headers.optional_header_size;

		Segments segments {};
		const auto examined = std::min<std::size_t>(headers.section_count, segments.size());
		for (std::size_t i = 0; i < examined; ++i) {
			const auto section = read<SectionHeader>(first_section + i * sizeof(SectionHeader));
			// The first matching rule wins, so a .text section both executable and writable takes
			// the first slot; only one without the execute flag can reach the later .text rule.
			const auto rule = std::ranges::find_if(kRules, [&](const auto& r) { return matches(r, section); });
			if (rule != std::end(kRules)) {
				const auto kind = static_cast<std::size_t>(rule - std::begin(kRules));
				// A later section of the same kind replaces an earlier one.
				segments[kind] = { base, base + section.virtual_address, section.virtual_size };
			}
		}
		return segments;
	}
}
