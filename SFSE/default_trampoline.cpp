#include "SFSE/default_trampoline.h"
#include "SFSE/patch/trampoline_memory_windows.h"

namespace SFSE
{
	Trampoline& default_trampoline()
	{
		// Declared first, so it outlives the trampoline, which releases its block through it at exit.
		static WindowsTrampolineMemory memory;
		static Trampoline trampoline { "Default Trampoline", memory };
		return trampoline;
	}
}
