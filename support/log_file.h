#pragma once
// Where the log file lies. Both setups name it alike, so they arrive at the same one.
#include "support/game_paths.h"

#include <fmt/format.h>

#include <filesystem>
#include <string_view>

// The log folder below the Documents folder, or, below an empty base, the same
// folders relative to the current directory, which is the install folder.
inline std::filesystem::path log_folder(const std::filesystem::path& base)
{
	return base / game_paths::kLogFolder;
}

inline std::filesystem::path log_file(const std::filesystem::path& folder, std::string_view name)
{
	return folder / fmt::format("{}.log", name);
}
