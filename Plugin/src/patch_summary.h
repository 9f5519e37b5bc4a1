#pragma once
// The line that ends the patching: how many call sites were patched, what the hold
// over the game's threads could not keep still, and why sites stayed unpatched.
#include "SFSE/trampoline.h"

#include <cstddef>
#include <string>

struct PatchSummary
{
	enum class Level
	{
		kInfo,
		kWarning,
		kError
	};
	Level level;
	std::string text;
};

// refusals: "; site N: why" for each site that kept its bytes.
PatchSummary SummarisePatches(
    std::size_t patched, std::size_t total, const SFSE::Trampoline::RanOn& ran_on, const std::string& refusals);
