#pragma once
// The plugin's own DLL: its file path and its exports.
#include <string>

// Full path of the plugin's file; empty if Windows cannot give it.
std::wstring own_module_path();

// The plugin's own export of that name, whatever its file is called; null if it has none.
const void* own_export(const char* name) noexcept;
