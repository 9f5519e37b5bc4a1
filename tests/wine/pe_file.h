#pragma once
// Reads a PE file's export and import directories and its sections' bytes from the file on disk.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pe_file
{
	struct Image
	{
		std::string export_name;  // the name the export directory gives the library
		std::map<std::string, std::vector<std::uint8_t>> export_bytes;  // exported name -> 0x260 bytes at it
		std::vector<std::string> imports;                               // imported DLL names
		std::map<std::string, std::string> sections;                    // name -> its virtual size of bytes
	};

	Image read(const std::string& bytes);
}
