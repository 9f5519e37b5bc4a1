#pragma once
// Whether two paths are one folder, through links.
#include "support/error.h"

#include <filesystem>

// Whether two paths lead to one folder, links followed: both open, on the same
// volume serial number with the same file index. When a path cannot be read,
// an Error whose message is "error N", N being its Windows error.
Result<bool> same_folder(const std::filesystem::path& a, const std::filesystem::path& b);
