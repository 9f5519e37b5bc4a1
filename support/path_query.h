#pragma once
// Whether something exists at a path, telling absence from failure.
#include "support/error.h"

#include <filesystem>

// Whether anything exists at a path, links followed. Windows errors 2, 3, 53
// and 123 mean it does not; any other is an Error whose message is
// "error N", N being that Windows error.
Result<bool> path_exists(const std::filesystem::path& path);
