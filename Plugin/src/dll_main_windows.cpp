#include "SFSE/patch/code_writer_windows.h"

#include <windows.h>

// The breakpoint handler leaves with the module, and only when FreeLibrary unloads it
// (reserved is null then): at process exit the module stays mapped to the end.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
	if (reason == DLL_PROCESS_DETACH && !reserved) {
		SFSE::remove_breakpoint_handler();
	}
	return TRUE;
}
