/*
 * Owns the bytes of a PE file and finds RVAs in them through its section table. parse refuses a
 * file in which a section's raw data runs past the end, and the lookups rely on that. They start
 * from section_of and differ in what they do past a section's file data: mapped fills with zeros,
 * while file_offset and in_file give no value.
 */
#include "REL/pe_image.h"

#include <algorithm>
#include <span>
#include <utility>

namespace REL
{
	Result<PeImage> PeImage::parse(std::vector<std::byte> file)
	{
		auto headers = PeHeaders::parse(file);
		if (!headers) {
			return std::move(headers).error();
		}
		for (const auto& section : headers->sections()) {
			// Widened before adding, since the sum of two 32-bit fields could wrap and pass.
			if (std::uint64_t { section.raw_offset } + section.raw_size > file.size()) {
				return fail("the PE file ends inside the data of its sections");
			}
		}
		return PeImage { std::move(file), std::move(headers).value() };
	}

	const pe::SectionHeader* PeImage::section_of(std::uint64_t rva, std::size_t count) const
	{
		const auto& sections = headers_.sections();
		const auto found = std::ranges::find_if(sections, [&](const auto& section) {
			// Compared by subtraction so that a huge count cannot wrap. A section at 0x1000 with
			// mapped size 0x200 has 0x10 bytes left at 0x11F0: a count of 0x10 matches, 0x11 does
			// not.
			return rva >= section.virtual_address && rva - section.virtual_address <= pe::mapped_size(section) &&
			       pe::mapped_size(section) - (rva - section.virtual_address) >= count;
		});
		return found == sections.end() ? nullptr : &*found;
	}

	std::optional<std::uint64_t> PeImage::file_offset(std::uint64_t rva) const
	{
		const auto section = section_of(rva, 1);
		if (!section) {
			return std::nullopt;
		}
		const auto into = rva - section->virtual_address;
		const std::uint64_t at = std::uint64_t { section->raw_offset } + into;
		if (into >= section->raw_size || at >= file_.size()) {
			return std::nullopt;
		}
		return at;
	}

	std::optional<std::vector<std::byte>> PeImage::mapped(std::uint64_t rva, std::size_t count) const
	{
		const auto section = section_of(rva, count);
		if (!section) {
			return std::nullopt;
		}
		std::vector<std::byte> bytes(count);
		const auto into = rva - section->virtual_address;
		// With raw size 0x180, 0x20 bytes asked for at 0x170 into the section get 0x10 copied and
		// keep 0x10 zeros.
		if (into < section->raw_size) {
			// parse saw every section's file data lie in the file.
			const auto available = std::min<std::uint64_t>(section->raw_size - into, count);
			std::copy_n(
			    file_.begin() + static_cast<std::ptrdiff_t>(section->raw_offset + into), available, bytes.begin());
		}
		return bytes;
	}

	std::optional<std::span<const std::byte>> PeImage::in_file(std::uint64_t rva, std::uint64_t count) const
	{
		const auto section = section_of(rva, count);
		if (!section) {
			return std::nullopt;
		}
		const auto into = rva - section->virtual_address;
		// The first test keeps the subtraction from wrapping where the virtual size exceeds the
		// raw size.
		if (into > section->raw_size || section->raw_size - into < count) {
			return std::nullopt;
		}
		// parse saw every section's file data lie in the file.
		return std::span { file_ }.subspan(section->raw_offset + into, count);
	}
}
