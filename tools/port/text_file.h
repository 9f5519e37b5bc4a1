#pragma once
// The maintainers' text files, a site list or the table of rows, read and
// written whole.
#include "support/error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace port
{
	// An Error's message is "cannot be read".
	Result<std::string> read_text_file(const std::filesystem::path& path);

	// Written to a file beside it and renamed over it, so that the file is
	// never left half-written; an Error says why it could not be.
	Result<void> replace_text_file(const std::filesystem::path& path, std::string_view text);

	// Digits only, as the maintainer writes them: from_chars alone would take
	// a sign or stop at the first non-digit.
	std::optional<std::uint64_t> decimal(std::string_view text);
}
