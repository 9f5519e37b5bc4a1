#pragma once
// A PE32+ executable read as a file, never loaded, as the tools read a game:
// its section table and the bytes the loader would map at each relative
// virtual address (RVA). The plugin reads its own mapped module's sections
// with the same layouts (section_table.h).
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

		[[nodiscard]] const std::vector<pe::SectionHeader>& sections() const noexcept { return sections_; }
		// The segments as the plugin finds them, at base 0 so that addresses are RVAs.
		[[nodiscard]] const Segments& segments() const noexcept { return segments_; }
		[[nodiscard]] const ModuleSegment& code() const noexcept
		{
			return segments_[static_cast<std::size_t>(SegmentKind::text_exec)];
		}
		[[nodiscard]] pe::DataDirectory imports() const noexcept { return imports_; }
		[[nodiscard]] pe::DataDirectory resources() const noexcept { return resources_; }
		// The function table of x64 unwinding, .pdata's RUNTIME_FUNCTION entries.
		[[nodiscard]] pe::DataDirectory exceptions() const noexcept { return exceptions_; }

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
		explicit PeImage(std::vector<std::byte> file) : file_(std::move(file)) {}
		Result<void> read_headers();

		std::vector<std::byte> file_;
		std::vector<pe::SectionHeader> sections_;
		Segments segments_ {};
		pe::DataDirectory imports_ {};
		pe::DataDirectory resources_ {};
		pe::DataDirectory exceptions_ {};
	};
}
