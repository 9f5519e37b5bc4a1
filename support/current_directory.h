#pragma once
// The process's current directory, which is the game's install folder at preload.
#include <optional>
#include <string>

// The current directory in the code page of the Windows file functions, and
// in UTF-16; none when Windows cannot tell it. Each is asked for its size
// first, so no folder is ever cut short.
std::optional<std::string> current_directory_narrow();
std::optional<std::wstring> current_directory_wide();
