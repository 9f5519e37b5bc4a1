#pragma once
// The plugin's calls to the system, watched and steered through its import
// table: where it places its exception handler in the list; its serialisations
// and the protection changes of pages it allocated, in order, with what the
// sites held at each; a refused handler or a refused protection change at one
// site, as a process mitigation or another program's hook may refuse them; and
// another writer's restore of a site's protection just after the plugin's change.
// Each slot has one wrapper, here, so that what shares a slot runs in the order
// that wrapper states.
#include <windows.h>

namespace plugin_calls
{
	struct Options
	{
		bool record_serialisations = false;
		int refused_protection_site = 0;  // VirtualProtect refuses to make this site writable; 0 for none
		bool refused_handler = false;     // AddVectoredExceptionHandler fails
		// Once VirtualProtect has made this site writable, its page is given back its
		// read/execute protection, once, as another writer's restore would; 0 for none.
		int reprotected_site = 0;
	};

	// Before watch: a step the plugin's serialisations (FlushProcessWriteBuffers) take
	// first, before their record and the system's, as the one wrapper of that slot.
	void serialise_first(void (*step)());
	void watch(HMODULE plugin, const Options& options);
	// After the messages: "plugin's exception handler: first=N" for each handler the
	// plugin added, and with record_serialisations "plugin's serialisation: ..." for
	// each call recorded.
	void note();
}
