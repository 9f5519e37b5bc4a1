/*
 * Normalises before searching, so "C:\p\src\x\..\a.cpp" becomes "C:/p/src/a.cpp" and yields
 * "a.cpp".
 */
#include "support/source_path.h"

#include <filesystem>
#include <regex>

std::string trim_source_path(std::string_view file)
{
	const auto normalised = std::filesystem::path(file).lexically_normal().generic_string();
	// Static, so the pattern is compiled only once.
	static const std::regex folder { R"((?:^|[\\\/])(?:include|src)[\\\/](.*)$)", std::regex::ECMAScript };
	std::smatch match;
	if (std::regex_search(normalised, match, folder)) {
		return match[1].str();
	}
	return normalised;
}
