#pragma once
// The check for a second Data folder in My Games, run at preload.
#include <source_location>

// Ends the game with a message naming both Data folders when one exists in
// Documents\My Games\Starfield, unless the guard is switched off or that
// folder is the game's own Data folder through a link.
void RunDataFolderGuard(bool mo2_compatibility, const std::source_location& site = std::source_location::current());
