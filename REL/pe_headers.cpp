/*
 * Checks and copies the headers at the start of a byte span, from the DOS magic through the NT
 * headers and data directories to the section table. parse fills an empty object through read and
 * hands back either that object or read's error, so a half-filled one never gets out. Each field
 * is fetched with read_at, which checks bounds before copying, so an offset taken from the bytes
 * themselves cannot lead past their end.
 */
#include "REL/pe_headers.h"

#include <cstring>
#include <optional>
#include <utility>

namespace REL
{
	namespace
	{
		template <class T>
		std::optional<T> read_at(std::span<const std::byte> bytes, std::uint64_t at)
		{
			// The subtraction runs only once `at` is known to lie within the span, so it cannot
			// wrap: of 64 bytes, a four-byte read at 60 passes, while one at 61 leaves 3 and
			// fails.
			if (at > bytes.size() || bytes.size() - at < sizeof(T)) {
				return std::nullopt;
			}
			T value;
			// Copied rather than cast, since the offset may not be aligned for T.
			std::memcpy(&value, bytes.data() + at, sizeof value);
			return value;
		}
	}

	Result<PeHeaders> PeHeaders::parse(std::span<const std::byte> bytes)
	{
		PeHeaders headers;
		if (auto read = headers.read(bytes); !read) {
			return std::move(read).error();
		}
		return headers;
	}

	Result<void> PeHeaders::read(std::span<const std::byte> bytes)
	{
		constexpr auto kNotPe = "not a PE file";
		constexpr auto kEndsInHeaders = "the PE file ends inside its headers";
		// An empty optional is unequal to any value, so input shorter than two bytes ends here
		// too.
		if (read_at<std::uint16_t>(bytes, 0) != pe::kDosMagic) {
			return fail(kNotPe);
		}
		const auto nt_offset = read_at<std::int32_t>(bytes, pe::kNtHeadersOffsetField);
		if (!nt_offset || *nt_offset < 0) {
			return fail(kNotPe);
		}
		// Held in 64 bits so that adding header sizes to it cannot wrap.
		const std::uint64_t nt = static_cast<std::uint32_t>(*nt_offset);
		const auto headers = read_at<pe::NtHeadersStart>(bytes, nt);
		if (!headers || headers->signature != pe::kNtSignature) {
			return fail(kNotPe);
		}
		const auto optional_header = nt + sizeof(pe::NtHeadersStart);
		const auto magic = read_at<std::uint16_t>(bytes, optional_header);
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
			// A directory that the optional header's size or its count leaves out is absent, not
			// an error, and reads as zero. For index 3 the header must have at least 112 + 4 * 8 =
			// 144 bytes.
			if (headers->optional_header_size < pe::kDirectories + (index + 1) * sizeof(pe::DataDirectory)) {
				return pe::DataDirectory {};
			}
			const auto count = read_at<std::uint32_t>(bytes, optional_header + pe::kDirectoryCountField);
			if (!count) {
				return fail(kEndsInHeaders);
			}
			if (*count <= index) {
				return pe::DataDirectory {};
			}
			const auto entry = read_at<pe::DataDirectory>(
			    bytes, optional_header + pe::kDirectories + index * sizeof(pe::DataDirectory));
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
			const auto section = read_at<pe::SectionHeader>(bytes, first_section + i * sizeof(pe::SectionHeader));
			if (!section) {
				return fail("the PE file ends inside its section table");
			}
			sections_.push_back(*section);
		}
		return {};
	}
}
