/*
 * Fetches the current directory through one retry loop shared by the narrow and the wide query.
 */
#include "support/current_directory.h"

#include <windows.h>

namespace
{
	template <class Char>
	std::optional<std::basic_string<Char>> current_directory(DWORD (*query)(DWORD, Char*))
	{
		std::basic_string<Char> directory(query(0, nullptr), Char {});
		for (;;) {
			const DWORD length = query(static_cast<DWORD>(directory.size()), directory.data());
			if (length == 0) {
				return std::nullopt;
			}
			// A length that fits leaves out the terminator, while a too small buffer returns the
			// size including it: "C:\Games" first gives 9, then 8, which is below 9.
			if (length < directory.size()) {
				directory.resize(length);
				return directory;
			}
			directory.resize(length);  // the folder changed in between and grew
		}
	}
}

std::optional<std::string> current_directory_narrow()
{
	return current_directory(&GetCurrentDirectoryA);
}

std::optional<std::wstring> current_directory_wide()
{
	return current_directory(&GetCurrentDirectoryW);
}
