#pragma once
// The check for a second Data folder in My Games, run at preload.
#include <source_location>
#include <string_view>

// Ends the game with a message naming both Data folders when one exists in
// Documents\My Games\Starfield, unless the guard is switched off or that
// folder is the game's own Data folder through a link. settings_file, relative
// to the install folder, is where the switch was read, for the log.
void RunDataFolderGuard(bool mo2_compatibility, std::string_view settings_file,
    const std::source_location& site = std::source_location::current());
