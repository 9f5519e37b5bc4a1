#pragma once
// A refused Windows function as the patch's seams report it, with the system's last error.
#include "SFSE/patch/refusal.h"

#include <windows.h>

#include <source_location>

namespace SFSE
{
	// Called straight after the failed call, before anything can overwrite the code it left.
	inline Refusal refused(const char* function, const std::source_location& site = std::source_location::current())
	{
		return { function, static_cast<std::uint32_t>(GetLastError()), site };
	}

	inline Error failed(const char* function, const std::source_location& site = std::source_location::current())
	{
		return system_refusal(refused(function, site));
	}
}
