#pragma once
// Points a module's import at a function of the stand-in's, to watch or steer
// what the plugin asks of the system.
#include <windows.h>

namespace imports
{
	// The function the import led to before; null if the module has no such import.
	void* replace(HMODULE module, const char* name, void* replacement);

	template <class Function>
	Function replace(HMODULE module, const char* name, Function replacement)
	{
		return reinterpret_cast<Function>(replace(module, name, reinterpret_cast<void*>(replacement)));
	}
}
