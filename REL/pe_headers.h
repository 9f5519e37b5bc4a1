#pragma once
// The PE headers' layouts, and their checked reader. A file and the image the
// loader maps from it hold the same bytes up to the end of the section table,
// so one reader serves the tools, which read a game's file, and the plugin,
// which reads its own mapped module.
#include "support/error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace REL
{
	namespace pe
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
			std::uint32_t raw_size;
			std::uint32_t raw_offset;
			std::byte relocations_and_lines[12];
			std::uint32_t characteristics;
		};
		static_assert(offsetof(SectionHeader, virtual_size) == 8);
		static_assert(offsetof(SectionHeader, virtual_address) == 12);
		static_assert(offsetof(SectionHeader, raw_size) == 16);
		static_assert(offsetof(SectionHeader, raw_offset) == 20);
		static_assert(offsetof(SectionHeader, characteristics) == 36);
		static_assert(sizeof(SectionHeader) == 40);

		// An entry of the optional header's data directories.
		struct DataDirectory
		{
			std::uint32_t rva;
			std::uint32_t size;
		};
		static_assert(sizeof(DataDirectory) == 8);
#pragma pack(pop)

		inline constexpr std::size_t kNtHeadersOffsetField = 0x3C;  // e_lfanew of the DOS header

		inline constexpr std::uint16_t kDosMagic = 0x5A4D;     // "MZ"
		inline constexpr std::uint32_t kNtSignature = 0x4550;  // "PE\0\0"
		inline constexpr std::uint16_t kPe32Magic = 0x10B;
		inline constexpr std::uint16_t kPe32PlusMagic = 0x20B;
		inline constexpr std::uint16_t kAmd64 = 0x8664;
		// In the PE32+ optional header: NumberOfRvaAndSizes, then the data directories.
		inline constexpr std::size_t kDirectoryCountField = 108;
		inline constexpr std::size_t kDirectories = 112;
		inline constexpr std::size_t kImportDirectory = 1;
		inline constexpr std::size_t kResourceDirectory = 2;
		inline constexpr std::size_t kExceptionDirectory = 3;

		// Where the section table starts from the NT headers: after the optional
		// header, whatever size the linker gave it.
		constexpr std::size_t section_table_offset(const NtHeadersStart& headers)
		{
			return sizeof(NtHeadersStart) + headers.optional_header_size;
		}

		// As the loader maps a section: its virtual size, or its file data's where that is zero.
		constexpr std::uint64_t mapped_size(const SectionHeader& section)
		{
			return section.virtual_size ? section.virtual_size : section.raw_size;
		}
	}

	// The headers of a 64-bit PE file or mapped image: its section table and
	// the data directories the tools read.
	class PeHeaders
	{
	public:
		// The headers at the start of the bytes, or an Error whose one line says
		// why they are not those of an x86-64 PE file with its whole section
		// table among the bytes.
		static Result<PeHeaders> parse(std::span<const std::byte> bytes);

		[[nodiscard]] const std::vector<pe::SectionHeader>& sections() const noexcept { return sections_; }
		[[nodiscard]] pe::DataDirectory imports() const noexcept { return imports_; }
		[[nodiscard]] pe::DataDirectory resources() const noexcept { return resources_; }
		// The function table of x64 unwinding, .pdata's RUNTIME_FUNCTION entries.
		[[nodiscard]] pe::DataDirectory exceptions() const noexcept { return exceptions_; }

	private:
		PeHeaders() = default;
		Result<void> read(std::span<const std::byte> bytes);

		std::vector<pe::SectionHeader> sections_;
		pe::DataDirectory imports_ {};
		pe::DataDirectory resources_ {};
		pe::DataDirectory exceptions_ {};
	};
}
