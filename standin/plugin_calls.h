#pragma once
// The plugin's calls to the system, watched and steered through its import
// table: where it places its exception handler in the list, and a refused
// handler or a refused protection change at one site, as a process mitigation
// or another program's hook may refuse them.
#include <windows.h>

namespace plugin_calls
{
	struct Refusals
	{
		int protection_site = 0;  // VirtualProtect refuses to make this site writable; 0 for none
		bool handler = false;     // AddVectoredExceptionHandler fails
	};

	void watch(HMODULE plugin, const Refusals& refusals);
	// After the messages: "plugin's exception handler: first=N" for each handler the plugin added.
	void note();
}
