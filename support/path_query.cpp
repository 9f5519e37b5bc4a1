/*
 * Tests for existence by opening the path, then sorts a failed open by its Windows error into
 * absent or failed, passing the error along in both cases.
 */
#include "support/path_query.h"

PathQuery query_path(const std::filesystem::path& path) noexcept
{
	// Opening with no access rights follows links and works on folders too.
	const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
	    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
	if (handle != INVALID_HANDLE_VALUE) {
		CloseHandle(handle);
		return { PathQuery::State::present, ERROR_SUCCESS };
	}
	switch (const DWORD error = GetLastError()) {
	case ERROR_FILE_NOT_FOUND:
	case ERROR_PATH_NOT_FOUND:
	case ERROR_BAD_NETPATH:
	case ERROR_INVALID_NAME: return { PathQuery::State::absent, error };
	// Access denied, for one, ends here, since it does not show that nothing is there.
	default: return { PathQuery::State::failed, error };
	}
}
