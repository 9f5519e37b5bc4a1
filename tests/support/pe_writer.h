#pragma once
// Writes small x86-64 executables for tests of the tools that read game files:
// sections with the given bytes, and optionally a version resource whose string
// table holds a ProductVersion. They are read as files, never run.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pe_writer
{
	inline constexpr std::uint32_t kCode = 0x60000020;      // code, execute, read
	inline constexpr std::uint32_t kData = 0xC0000040;      // initialised data, read, write
	inline constexpr std::uint32_t kReadOnly = 0x40000040;  // initialised data, read
	inline constexpr std::uint32_t kSectionAlignment = 0x1000;

	struct Section
	{
		std::string name;
		std::uint32_t characteristics;
		std::string data;
		std::uint32_t virtual_size = 0;  // 0: the data's size
	};

	struct VersionResource
	{
		std::string product_version;
		std::string string_table = "040904B0";  // language and code page of the table that holds it
	};

	struct DataDirectory
	{
		std::uint32_t rva;
		std::uint32_t size;
	};

	struct Image
	{
		bool pe32 = false;  // a 32-bit file
		std::vector<Section> sections;
		std::optional<VersionResource> version;   // placed in a .rsrc section after the others
		std::optional<DataDirectory> imports;     // the import descriptors
		std::optional<DataDirectory> exceptions;  // the function table, .pdata's entries
	};

	// Section i lies at RVA 0x1000 * (i + 1), each taking one page of the address space.
	inline constexpr std::uint32_t section_rva(std::size_t index)
	{
		return kSectionAlignment * static_cast<std::uint32_t>(index + 1);
	}

	std::string file_bytes(const Image& image);
}
