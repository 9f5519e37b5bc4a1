#pragma once
// Wine's CreateProcessW copies the program's path into a MAX_PATH buffer, so a
// program in a deeper folder is started through ntdll, which has no such limit.
#include <windows.h>

#include <filesystem>
#include <string>

namespace harness
{
	// The started process's handle (its thread already running), or null with the
	// NTSTATUS in GetLastError.
	HANDLE start_long_path_process(
	    const std::filesystem::path& program, const std::wstring& command, const std::filesystem::path& directory);
}
