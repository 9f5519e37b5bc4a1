#pragma once
// What the plugin warns on a game version it has no call sites for, and the
// inspector repeats in its verdict.
#include "REL/version.h"

#include <string>

std::string VersionWarning(const REL::Version& game);
