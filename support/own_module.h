#pragma once
// The plugin's own DLL: its handle and file path.
#include <windows.h>

#include <string>

// The plugin's own module, whatever its file is called.
HMODULE own_module() noexcept;

// Full path of the plugin's file; empty if Windows cannot give it.
std::wstring own_module_path();
