#pragma once
#include <cstdint>

// Replacements for the game's own path builders: each writes a path under
// GameRootPath, recomputed on every call.

// The install folder's Data\Textures\MOTD_Media\ into a 260-character buffer.
void CopyMotdMediaPath(char* destination) noexcept;

// The install folder into a buffer of the given size; 0, or ERANGE when it does not fit.
int CopyGameRootPath(char* destination, std::uint64_t size) noexcept;
