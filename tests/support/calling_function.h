#pragma once
// A function of the tests' own that calls through a 5-byte relative call, as
// the game does at its sites: sub rsp, 28h; call rel32; add rsp, 28h; ret
#include "SFSE/patch/branch_layout.h"

#include <cstdint>

struct [[gnu::packed]] CallingFunction
{
	std::uint8_t prologue[4] = { 0x48, 0x83, 0xEC, 0x28 };
	SFSE::CallPatch call;
	std::uint8_t epilogue[5] = { 0x48, 0x83, 0xC4, 0x28, 0xC3 };
};
static_assert(sizeof(CallingFunction) == 14);
