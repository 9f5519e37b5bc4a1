/*
 * Identifies the module by the image base linked into it, so neither lookup depends on the file's
 * name.
 */
#include "support/own_module.h"

#include <windows.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace
{
	HMODULE own_module() noexcept
	{
		return reinterpret_cast<HMODULE>(&__ImageBase);
	}
}

std::wstring own_module_path()
{
	std::wstring path(MAX_PATH, L'\0');
	for (;;) {
		const auto length = GetModuleFileNameW(own_module(), path.data(), static_cast<DWORD>(path.size()));
		if (length == 0) {
			return {};
		}
		// A length equal to the size means the path was cut off, so the buffer doubles, from 260
		// to 520, and asks again.
		if (length < path.size()) {
			path.resize(length);
			return path;
		}
		path.resize(path.size() * 2);
	}
}

const void* own_export(const char* name) noexcept
{
	return reinterpret_cast<const void*>(GetProcAddress(own_module(), name));
}
