#pragma once
// The host binding's trampoline, one for the whole plugin, on this process's memory.
#include "SFSE/patch/trampoline.h"

#include <cstddef>

namespace SFSE
{
	// "Default Trampoline", the one the plugin's hooks go through.
	Trampoline& default_trampoline();
	// Gives the default trampoline a block of its own within reach of the game's code, or the fatal report.
	void alloc_trampoline(std::size_t size);
}
