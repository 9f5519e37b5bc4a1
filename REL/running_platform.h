#pragma once
// The platform of the game this process runs, as the address library is chosen for it.
#include "REL/platform.h"

namespace REL
{
	database::Platform running_platform();
}
