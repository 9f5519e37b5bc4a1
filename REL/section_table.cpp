/*
 * Turns a module's section headers into a table of segments indexed by kind. segments_of
 * classifies each examined header through segment_kind, which takes the first rule that matches,
 * and stores its address, size and declared protection in that kind's slot. read_segments parses
 * raw header bytes first and passes their sections on.
 */
#include "REL/section_table.h"

#include "REL/page_protection.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace REL
{
	namespace
	{
		constexpr std::uint32_t kExecute = 0x20000000;  // IMAGE_SCN_MEM_EXECUTE
		constexpr std::uint32_t kRead = 0x40000000;     // IMAGE_SCN_MEM_READ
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
		// segment_kind casts a rule's position to a kind, so rules and kinds must keep the same
		// order; this checks only that their counts agree.
		static_assert(std::size(kRules) == static_cast<std::size_t>(SegmentKind::total));

		bool matches(const SegmentRule& rule, const pe::SectionHeader& section)
		{
			// The eight-byte name field may lack a terminator, so just the rule's length is
			// compared. That makes it a prefix match: ".data1" counts as ".data". Rule names must
			// not exceed eight characters.
			return std::string_view { section.name, rule.name.size() } == rule.name &&
			       (section.characteristics & rule.flags) == rule.flags;
		}

		// The page protection the section asks of the loader, which copies a writable
		// section's page on its first write.
		std::uint32_t declared_protection(const pe::SectionHeader& section)
		{
			const auto flags = section.characteristics;
			if (flags & kExecute) {
				return flags & kWrite ? kPageExecuteWriteCopy : flags & kRead ? kPageExecuteRead : kPageExecute;
			}
			// Write outranks read: a section with both flags and no execute flag gives
			// kPageWriteCopy.
			return flags & kWrite ? kPageWriteCopy : flags & kRead ? kPageReadOnly : kPageNoAccess;
		}
	}

	std::optional<SegmentKind> segment_kind(const pe::SectionHeader& section)
	{
		// An executable ".text" is text_exec even if it is writable too; text_write gets one that
		// is writable but not executable.
		const auto rule = std::ranges::find_if(kRules, [&](const auto& r) { return matches(r, section); });
		if (rule == std::end(kRules)) {
			return std::nullopt;
		}
		return static_cast<SegmentKind>(rule - std::begin(kRules));
	}

	Segments segments_of(std::span<const pe::SectionHeader> sections, std::uint64_t base)
	{
		Segments segments {};
		for (const auto& section : sections.first(std::min(sections.size(), pe::kExaminedSections))) {
			if (const auto kind = segment_kind(section)) {
				segments[static_cast<std::size_t>(*kind)] = { base, base + section.virtual_address,
					section.virtual_size, declared_protection(section) };
			}
		}
		return segments;
	}

	Result<Segments> read_segments(std::span<const std::byte> headers, std::uint64_t base)
	{
		auto read = PeHeaders::parse(headers);
		if (!read) {
			return std::move(read).error();
		}
		return segments_of(read->sections(), base);
	}
}
