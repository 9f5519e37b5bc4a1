/*
 * Picks the platform by whether Steam's library is loaded at each call.
 */
#include "REL/running_platform.h"

#include <windows.h>

namespace REL
{
	database::Platform running_platform()
	{
		return database::platform_for(GetModuleHandleA(database::kSteamLibrary) != nullptr);
	}
}
