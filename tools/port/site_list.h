#pragma once
// Call sites listed by hand for the porter, in place of a row: one ID+OFFSET a
// line, in decimal, where # starts a comment and blank lines are skipped.
#include "Plugin/shared/call_sites.h"
#include "support/error.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace port
{
	// The sites in the order listed; an Error names the first line that is not
	// a site, by its number from 1, or a list with no site at all.
	Result<std::vector<CallSite>> parse_site_list(std::string_view text);

	// The file's sites; an Error says why the file does not give any.
	Result<std::vector<CallSite>> read_site_list(const std::filesystem::path& path);
}
