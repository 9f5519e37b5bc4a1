#pragma once
// Copying text into the game's fixed-size buffers without ever overrunning them.
#include <cstdint>
#include <string_view>

// Copies text and its NUL into a destination of the given size. Text that does
// not fit leaves the destination empty and gives ERANGE; a null or zero-sized
// destination gives EINVAL. Unlike the runtime's strcpy_s it never calls the
// invalid-parameter handler, which would end the game.
int CopyBounded(char* destination, std::uint64_t size, std::string_view text) noexcept;
