#pragma once
// What the patched call sites reach: paths built from the install folder.
#include <cstdint>

// Replacements for the game's own path builders: each writes a path under
// GameRootPath, recomputed on every call.

// The install folder's Data\Textures\MOTD_Media\ into a 260-character buffer.
void CopyMotdMediaPath(char* destination) noexcept;

// The install folder into a buffer of the given size: 0; ERANGE when it does
// not fit, EINVAL for no buffer or no text, ENOMEM without memory, each
// leaving the buffer empty.
int CopyGameRootPath(char* destination, std::uint64_t size) noexcept;
