#include "tools/inspect/pe_image.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

namespace inspect
{
	namespace
	{
		constexpr std::uint16_t kDosMagic = 0x5A4D;     // "MZ"
		constexpr std::uint32_t kNtSignature = 0x4550;  // "PE\0\0"
		constexpr std::uint16_t kPe32Magic = 0x10B;
		constexpr std::uint16_t kPe32PlusMagic = 0x20B;
		constexpr std::uint16_t kAmd64 = 0x8664;
		// In the PE32+ optional header: NumberOfRvaAndSizes, then the data directories.
		constexpr std::size_t kDirectoryCountField = 108;
		constexpr std::size_t kDirectories = 112;
		constexpr std::size_t kImportDirectory = 1;
		constexpr std::size_t kResourceDirectory = 2;
		constexpr std::size_t kExceptionDirectory = 3;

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

		std::uint64_t mapped_size(const REL::pe::SectionHeader& section)
		{
			return section.virtual_size ? section.virtual_size : section.raw_size;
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
		if (read<std::uint16_t>(file, 0) != kDosMagic) {
			return fail(kNotPe);
		}
		const auto nt_offset = read<std::int32_t>(file, REL::pe::kNtHeadersOffsetField);
		if (!nt_offset || *nt_offset < 0) {
			return fail(kNotPe);
		}
		const std::uint64_t nt = static_cast<std::uint32_t>(*nt_offset);
		const auto headers = read<REL::pe::NtHeadersStart>(file, nt);
		if (!headers || headers->signature != kNtSignature) {
			return fail(kNotPe);
		}
		const auto optional_header = nt + sizeof(REL::pe::NtHeadersStart);
		const auto magic = read<std::uint16_t>(file, optional_header);
		if (!magic) {
			return fail(kEndsInHeaders);
		}
		if (*magic == kPe32Magic) {
			return fail("a 32-bit PE file; the game is a 64-bit program");
		}
		if (*magic != kPe32PlusMagic || headers->machine != kAmd64) {
			return fail("not an x86-64 PE file");
		}

		const auto directory = [&](std::size_t index) -> Result<DataDirectory> {
			if (headers->optional_header_size < kDirectories + (index + 1) * sizeof(DataDirectory)) {
				return DataDirectory {};
			}
			const auto count = read<std::uint32_t>(file, optional_header + kDirectoryCountField);
			if (!count) {
				return fail(kEndsInHeaders);
			}
			if (*count <= index) {
				return DataDirectory {};
			}
			const auto entry =
			    read<DataDirectory>(file, optional_header + kDirectories + index * sizeof(DataDirectory));
			if (!entry) {
				return fail(kEndsInHeaders);
			}
			return *entry;
		};
		for (const auto& [index, field] : { std::pair { kImportDirectory, &imports_ },
		         std::pair { kResourceDirectory, &resources_ }, std::pair { kExceptionDirectory, &exceptions_ } }) {
			auto entry = directory(index);
			if (!entry) {
				return std::move(entry).error();
			}
			*field = *entry;
		}

		const auto first_section = optional_header + headers->optional_header_size;
		for (std::size_t i = 0; i < headers->section_count; ++i) {
			const auto section = read<REL::pe::SectionHeader>(file, first_section + i * sizeof(REL::pe::SectionHeader));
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
		segments_ = REL::segments_of(sections_, 0);
		return {};
	}

	const REL::pe::SectionHeader* PeImage::section_of(std::uint64_t rva, std::size_t count) const
	{
		const auto found = std::ranges::find_if(sections_, [&](const auto& section) {
			return rva >= section.virtual_address && rva - section.virtual_address <= mapped_size(section) &&
			       mapped_size(section) - (rva - section.virtual_address) >= count;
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
