#pragma once
// Source file paths shortened for reports and logs.
#include <string>
#include <string_view>

// The part of a source file's path after its leftmost "include" or "src"
// folder, with forward slashes; the whole normalised path if it has neither.
std::string trim_source_path(std::string_view file);
