#include "REL/pe_image.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

namespace REL
{
	namespace
	{
		template <class T>
		std::optional<T> read(std::span<const std::byte> file, std::uint64_t at)
		{
			if (at > file.size() || file.size() - at < sizeof(T)) {
				return std::nullopt;
			}
			T value;
			std::memcpy(&value, file.data() + at, sizeof value);
			return value;
		}
	}

	Result<PeImage> PeImage::parse(std::vector<std::byte> file)
	{
		PeImage image { std::move(file) };
		if (auto headers = image.read_headers(); !headers) {
			return std::move(headers).error();
		}
		return image;
	}

	Result<void> PeImage::read_headers()
	{
		const std::span<const std::byte> file { file_ };
		constexpr auto kNotPe = "not a PE file";
		constexpr auto kEndsInHeaders = "the PE file ends inside its headers";
		if (read<std::uint16_t>(file, 0) != pe::kDosMagic) {
			return fail(kNotPe);
		}
		const auto nt_offset = read<std::int32_t>(file, pe::kNtHeadersOffsetField);
		if (!nt_offset || *nt_offset < 0) {
			return fail(kNotPe);
		}
		const std::uint64_t nt = static_cast<std::uint32_t>(*nt_offset);
		const auto headers = read<pe::NtHeadersStart>(file, nt);
		if (!headers || headers->signature != pe::kNtSignature) {
			return fail(kNotPe);
		}
		const auto optional_header = nt + sizeof(pe::NtHeadersStart);
		const auto magic = read<std::uint16_t>(file, optional_header);
		if (!magic) {
			return fail(kEndsInHeaders);
		}
		if (*magic == pe::kPe32Magic) {
			return fail("a 32-bit PE file; the game is a 64-bit program");
		}
		if (*magic != pe::kPe32PlusMagic || headers->machine != pe::kAmd64) {
			return fail("not an x86-64 PE file");
		}

		const auto directory = [&](std::size_t index) -> Result<pe::DataDirectory> {
			if (headers->optional_header_size < pe::kDirectories + (index + 1) * sizeof(pe::DataDirectory)) {
				return pe::DataDirectory {};
			}
			const auto count = read<std::uint32_t>(file, optional_header + pe::kDirectoryCountField);
			if (!count) {
				return fail(kEndsInHeaders);
			}
			if (*count <= index) {
				return pe::DataDirectory {};
			}
			const auto entry =
			    read<pe::DataDirectory>(file, optional_header + pe::kDirectories + index * sizeof(pe::DataDirectory));
			if (!entry) {
				return fail(kEndsInHeaders);
			}
			return *entry;
		};
		for (const auto& [index, field] :
		    { std::pair { pe::kImportDirectory, &imports_ }, std::pair { pe::kResourceDirectory, &resources_ },
		        std::pair { pe::kExceptionDirectory, &exceptions_ } }) {
			auto entry = directory(index);
			if (!entry) {
				return std::move(entry).error();
			}
			*field = *entry;
		}

		const auto first_section = nt + pe::section_table_offset(*headers);
		for (std::size_t i = 0; i < headers->section_count; ++i) {
			const auto section = read<pe::SectionHeader>(file, first_section + i * sizeof(pe::SectionHeader));
			if (!section) {
				return fail("the PE file ends inside its section table");
			}
			sections_.push_back(*section);
		}
		for (const auto& section : sections_) {
			if (std::uint64_t { section.raw_offset } + section.raw_size > file.size()) {
				return fail("the PE file ends inside the data of its sections");
			}
		}
		segments_ = segments_of(sections_, 0);
		return {};
	}

	const pe::SectionHeader* PeImage::section_of(std::uint64_t rva, std::size_t count) const
	{
		const auto found = std::ranges::find_if(sections_, [&](const auto& section) {
			return rva >= section.virtual_address && rva - section.virtual_address <= pe::mapped_size(section) &&
			       pe::mapped_size(section) - (rva - section.virtual_address) >= count;
		});
		return found == sections_.end() ? nullptr : &*found;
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
		if (into < section->raw_size) {
			// The constructor saw every section's file data lie in the file.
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
		if (into > section->raw_size || section->raw_size - into < count) {
			return std::nullopt;
		}
		// The constructor saw every section's file data lie in the file.
		return std::span { file_ }.subspan(section->raw_offset + into, count);
	}
}
