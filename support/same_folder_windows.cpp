/*
 * Compares folders by the identity the file system gives them, not by their spelling, so a link
 * matches its target. Each path is opened, queried and closed in turn, and the first that fails
 * supplies the error.
 */
#include "support/same_folder.h"

#include <fmt/format.h>
#include <windows.h>

namespace
{
	Result<BY_HANDLE_FILE_INFORMATION> identity(const std::filesystem::path& path)
	{
		// No access rights needed; backup semantics open folders, and the open follows links.
		const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
		    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
		if (handle == INVALID_HANDLE_VALUE) {
			return fail(fmt::format("error {}", GetLastError()));
		}
		BY_HANDLE_FILE_INFORMATION info {};
		const bool read = GetFileInformationByHandle(handle, &info);
		// Read before CloseHandle, which may overwrite the thread's last error.
		const DWORD error = GetLastError();
		CloseHandle(handle);
		if (!read) {
			return fail(fmt::format("error {}", error));
		}
		return info;
	}
}

Result<bool> same_folder(const std::filesystem::path& a, const std::filesystem::path& b)
{
	const auto first = identity(a);
	if (!first) {
		return first.error();
	}
	const auto second = identity(b);
	if (!second) {
		return second.error();
	}
	// A file index is unique only within its volume and comes in two 32-bit halves, so all three
	// values must match.
	return first->dwVolumeSerialNumber == second->dwVolumeSerialNumber &&
	       first->nFileIndexHigh == second->nFileIndexHigh && first->nFileIndexLow == second->nFileIndexLow;
}
