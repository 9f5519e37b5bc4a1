#include "support/documents.h"

#include <shlobj.h>
#include <windows.h>

#include <memory>

std::optional<std::filesystem::path> documents_folder()
{
	PWSTR text = nullptr;
	const HRESULT found = SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &text);
	// The shell's text is freed whether or not the lookup succeeded.
	const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> documents { text, &CoTaskMemFree };
	if (found != S_OK || !documents) {
		return std::nullopt;
	}
	return std::filesystem::path { documents.get() };
}
