#pragma once
// The plugin's calls to the system, watched and steered through its import
// table: where it places its exception handler in the list; its serialisations
// and the protection changes of pages it allocated, in order, with what the
// sites held at each; and a refused handler or a refused protection change at
// one site, as a process mitigation or another program's hook may refuse them.
#include <windows.h>

namespace plugin_calls
{
	struct Options
	{
		bool record_serialisations = false;
		int refused_protection_site = 0;  // VirtualProtect refuses to make this site writable; 0 for none
		bool refused_handler = false;     // AddVectoredExceptionHandler fails
	};

	void watch(HMODULE plugin, const Options& options);
	// After the messages: "plugin's exception handler: first=N" for each handler the
	// plugin added, and with record_serialisations "plugin's serialisation: ..." for
	// each call recorded.
	void note();
}
