#pragma once
// The one instruction that stores a byte into the game's code
// (code_store_windows.S), and where the breakpoint handler sends a store that faulted.
#include <cstdint>

extern "C" {
// False when the store faulted.
bool vantrel_store_code_byte(std::uint8_t* at, std::uint8_t value) noexcept;
extern const char vantrel_code_store[];
extern const char vantrel_code_store_refused[];
}
