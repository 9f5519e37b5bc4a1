#pragma once
// The game's install folder, captured once at preload for the path hooks.
#include <string>

// The game's install folder with one trailing backslash, in the code page of
// the Windows file functions. Empty until captured at preload; fixed after.
const std::string& GameRootPath() noexcept;

// Records the current directory, which is the install folder at preload.
// When that code page cannot write the folder's name without loss, the game's
// narrow functions could not use it: the player is told the plugin is
// inactive, GameRootPath stays empty, and the result is false.
bool CaptureGameRootPath();
