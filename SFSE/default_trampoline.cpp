#include "SFSE/default_trampoline.h"

#include "SFSE/patch/code_writer_windows.h"
#include "SFSE/patch/virtual_memory_windows.h"

namespace SFSE
{
	Trampoline& default_trampoline()
	{
		// Declared first, so they outlive the trampoline, which releases its block through the memory at exit.
		static WindowsVirtualMemory memory;
		static WindowsCodeWriter code;
		static Trampoline trampoline { "Default Trampoline", memory, code };
		return trampoline;
	}
}
