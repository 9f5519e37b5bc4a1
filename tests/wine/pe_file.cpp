/*
 * Takes apart a 64-bit PE file held in a string, without loading it. read() goes from the DOS
 * header to the NT headers and the section table, then follows the export and import directories.
 * Those directories hold addresses relative to the loaded image, so the section table must be
 * complete before Sections can turn them into file offsets. Fixed-size reads go through at(),
 * which throws std::out_of_range when a field would pass the end of the bytes.
 */
#include "tests/wine/pe_file.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>

namespace pe_file
{
	namespace
	{
		// Copies the field out because an offset in the file need not be aligned for T; T must
		// therefore be trivially copyable.
		template <class T>
		T at(const std::string& bytes, std::size_t offset)
		{
			if (offset + sizeof(T) > bytes.size()) {
				throw std::out_of_range("PE field outside the file");
			}
			T value;
			std::memcpy(&value, bytes.data() + offset, sizeof(T));
			return value;
		}

		struct Sections
		{
			// A reference, so the string given to read() must outlive this object.
			const std::string& bytes;
			std::vector<IMAGE_SECTION_HEADER> headers;

			std::size_t file_offset(std::uint32_t rva) const
			{
				for (const auto& section : headers) {
					// For a section at VirtualAddress 0x2000 whose data starts at 0x600 in the
					// file, RVA 0x2010 becomes 0x10 + 0x600 = 0x610.
					if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.Misc.VirtualSize) {
						return rva - section.VirtualAddress + section.PointerToRawData;
					}
				}
				throw std::out_of_range("RVA outside every section");
			}

			std::string text(std::uint32_t rva) const { return std::string { bytes.data() + file_offset(rva) }; }
		};
	}

	Image read(const std::string& bytes)
	{
		const auto nt = static_cast<std::size_t>(at<IMAGE_DOS_HEADER>(bytes, 0).e_lfanew);
		const auto headers = at<IMAGE_NT_HEADERS64>(bytes, nt);
		Sections sections { bytes, {} };
		// The section table follows the optional header, whose length is taken from the file
		// header and not from the struct's size.
		const auto first = nt + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + headers.FileHeader.SizeOfOptionalHeader;
		for (unsigned i = 0; i < headers.FileHeader.NumberOfSections; ++i) {
			sections.headers.push_back(at<IMAGE_SECTION_HEADER>(bytes, first + i * sizeof(IMAGE_SECTION_HEADER)));
		}

		Image image;
		for (const auto& section : sections.headers) {
			// The name field is 8 bytes, padded with zeros but without a terminator when all 8 are
			// used. It is taken at full length and cut at the first zero; with no zero, find gives
			// npos and the whole name stays.
			const auto name = std::string { reinterpret_cast<const char*>(section.Name), sizeof section.Name };
			// The raw size is rounded up to the file alignment, and the virtual size can exceed it
			// where memory is zero-filled. The smaller one leaves out both the padding and bytes
			// the file does not have.
			const auto size = std::min(section.Misc.VirtualSize, section.SizeOfRawData);
			// Widening to size_t keeps the sum from wrapping at 32 bits.
			if (section.PointerToRawData + std::size_t { size } > bytes.size()) {
				throw std::out_of_range("section outside the file");
			}
			image.sections[name.substr(0, name.find('\0'))] = bytes.substr(section.PointerToRawData, size);
		}
		const auto& directories = headers.OptionalHeader.DataDirectory;
		const auto exports = at<IMAGE_EXPORT_DIRECTORY>(
		    bytes, sections.file_offset(directories[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress));
		image.export_name = sections.text(exports.Name);
		for (DWORD i = 0; i < exports.NumberOfNames; ++i) {
			const auto name = sections.text(at<DWORD>(bytes, sections.file_offset(exports.AddressOfNames) + 4 * i));
			// Entry i of the ordinal table belongs to name i and is an index into the function
			// table, counted from zero without the directory's Base.
			const auto ordinal = at<WORD>(bytes, sections.file_offset(exports.AddressOfNameOrdinals) + 2 * i);
			const auto rva = at<DWORD>(bytes, sections.file_offset(exports.AddressOfFunctions) + 4 * ordinal);
			const auto offset = sections.file_offset(rva);
			// An export near the end of the file gets fewer than 0x260 bytes, so users must check
			// the size before reading at fixed offsets.
			const auto end = std::min(bytes.size(), offset + 0x260);
			image.export_bytes[name].assign(
			    bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin() + static_cast<std::ptrdiff_t>(end));
		}

		auto descriptor = sections.file_offset(directories[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
		for (;; descriptor += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
			const auto import = at<IMAGE_IMPORT_DESCRIPTOR>(bytes, descriptor);
			// The import table has no count; a zeroed descriptor ends it.
			if (import.Name == 0) {
				break;
			}
			image.imports.push_back(sections.text(import.Name));
		}
		return image;
	}
}
