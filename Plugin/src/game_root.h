#pragma once
#include <string>

// The game's install folder with one trailing backslash, in the code page of
// the Windows file functions. Empty until captured at preload; fixed after.
const std::string& GameRootPath() noexcept;

// Records the current directory, which is the install folder at preload.
void CaptureGameRootPath();
