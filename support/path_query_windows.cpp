/*
 * Answers whether a path exists by trying to open it: a handle means yes and is closed at once,
 * and a failed open is judged by its error code.
 */
#include "support/path_query.h"

#include <fmt/format.h>
#include <windows.h>

Result<bool> path_exists(const std::filesystem::path& path)
{
	// Opening with no access rights follows links and works on folders too.
	const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
	    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
	if (handle != INVALID_HANDLE_VALUE) {
		CloseHandle(handle);
		return true;
	}
	switch (const DWORD error = GetLastError()) {
	case ERROR_FILE_NOT_FOUND:
	case ERROR_PATH_NOT_FOUND:
	case ERROR_BAD_NETPATH:
	case ERROR_INVALID_NAME: return false;
	// An error such as a sharing violation must not pass for absence.
	default: return fail(fmt::format("error {}", error));
	}
}
