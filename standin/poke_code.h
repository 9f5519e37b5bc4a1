#pragma once
// The one way the stand-in writes code bytes: made writable for the write, given its
// protection back, and the instruction cache flushed, so that no thread runs bytes
// of before.
#include <span>

void poke_code(void* at, std::span<const unsigned char> bytes);
