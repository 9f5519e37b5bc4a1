#pragma once
// What loading an address library says when it stops, and the file it looks
// for: shared by the plugin and the tools that predict it.
#include "REL/Version.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace REL::database
{
	// versionlib-1-10-31-0.bin for a Steam build, versionlib-1-10-31-0-1.bin for any other.
	std::string library_file_name(const Version& game, bool steam);

	// Paths are UTF-8, as the report reads its message.
	std::string missing_file_report(std::string_view path);
	std::string version_mismatch_report(const Version& read_in);
	std::string locate_failure_report(std::string_view path, const Version& game, bool steam);
	std::string id_not_found_report(std::uint64_t id);
}
