#pragma once
// What Windows' FlushProcessWriteBuffers does and Wine 8 leaves out (its own is a
// stub): every processor that runs a thread of the process is interrupted, so none
// goes on with instructions it fetched before. The stand-in points the plugin's
// import at it, as the Windows tests do with their own, so that code written
// behind a breakpoint is tested as on Windows.
#include <windows.h>

namespace process_barrier
{
	// Points the module's import of FlushProcessWriteBuffers at the barrier, which
	// then calls the system's own; false if the module has no such import.
	bool serve(HMODULE module);
}
