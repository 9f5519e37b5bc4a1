/*
 * The first VirtualProtect stores the old protection in previous, and the second passes it back
 * before the flush.
 */
#include "standin/poke_code.h"

#include <windows.h>

#include <cstring>

void poke_code(void* at, std::span<const unsigned char> bytes)
{
	DWORD previous = 0;
	VirtualProtect(at, bytes.size(), PAGE_EXECUTE_READWRITE, &previous);
	std::memcpy(at, bytes.data(), bytes.size());
	VirtualProtect(at, bytes.size(), previous, &previous);
	FlushInstructionCache(GetCurrentProcess(), at, bytes.size());
}
