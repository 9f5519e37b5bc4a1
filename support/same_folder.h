#pragma once
// Whether two paths are one folder, through links.
#include <windows.h>

#include <filesystem>

// Whether two paths lead to one folder, links followed: both open, on the same
// volume serial number with the same file index. Otherwise the Windows error
// of the path that could not be read, or 0 when both were read.
struct SameFolder
{
	bool same;
	DWORD error;
};

SameFolder same_folder(const std::filesystem::path& a, const std::filesystem::path& b) noexcept;
