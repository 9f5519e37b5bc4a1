#pragma once
// The address library entries of this game's code: the site functions in their
// table order, which is not id order, then their callees.
#include <string>

namespace library_entries
{
	// "id offset" for each entry, on stdout.
	void print();
	// A correct address library file for this game's version: 0 once written, 4 when it
	// cannot be, 5 (with a line on stderr) when the code does not read as a porter
	// expects (standin/function_parts.h).
	int write_file(const std::wstring& path);
}
