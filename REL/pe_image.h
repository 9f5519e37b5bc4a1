#pragma once
// A PE32+ executable read as a file, never loaded, as the tools read a game:
// its section table and the bytes the loader would map at each relative
// virtual address (RVA). Its headers are read as the plugin reads its own
// mapped module's (pe_headers.h).
#include "REL/pe_headers.h"
#include "REL/section_table.h"
#include "support/error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace REL
{
	class PeImage
	{
	public:
		// The image, or an Error whose one line says why the bytes are not a
		// 64-bit PE file with a readable section table.
		static Result<PeImage> parse(std::vector<std::byte> file);

		[[nodiscard]] const std::vector<pe::SectionHeader>& sections() const noexcept { return headers_.sections(); }
		// The segments as the plugin finds them, at base 0 so that addresses are RVAs.
		[[nodiscard]] const Segments& segments() const noexcept { return segments_; }
		[[nodiscard]] const ModuleSegment& code() const noexcept
		{
			return segments_[static_cast<std::size_t>(SegmentKind::text_exec)];
		}
		[[nodiscard]] pe::DataDirectory imports() const noexcept { return headers_.imports(); }
		[[nodiscard]] pe::DataDirectory resources() const noexcept { return headers_.resources(); }
		// The function table of x64 unwinding, .pdata's RUNTIME_FUNCTION entries.
		[[nodiscard]] pe::DataDirectory exceptions() const noexcept { return headers_.exceptions(); }

		// Where the file holds the byte at the RVA, if it does.
		[[nodiscard]] std::optional<std::uint64_t> file_offset(std::uint64_t rva) const;
		// The bytes at the RVA as mapped, zero past a section's file data; none
		// unless they all lie in one section.
		[[nodiscard]] std::optional<std::vector<std::byte>> mapped(std::uint64_t rva, std::size_t count) const;
		// The bytes at the RVA where the file holds them, without copying; none
		// unless they all lie in one section's file data, so that a hostile
		// size costs no memory.
		[[nodiscard]] std::optional<std::span<const std::byte>> in_file(std::uint64_t rva, std::uint64_t count) const;
		// The section that maps all the bytes at the RVA, if one does.
		[[nodiscard]] const pe::SectionHeader* section_of(std::uint64_t rva, std::size_t count) const;

	private:
		PeImage(std::vector<std::byte> file, PeHeaders headers) :
		    file_(std::move(file)),
		    headers_(std::move(headers)),
		    segments_(segments_of(headers_.sections(), 0))
		{
		}

		std::vector<std::byte> file_;
		PeHeaders headers_;
		Segments segments_;
	};
}
