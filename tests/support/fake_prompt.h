#pragma once
// Natively the error prompt records what it was given and returns, as if the
// player had answered No.
#include <string>
#include <vector>

struct PromptSeen
{
	std::string detail;
	std::string function;
};

std::vector<PromptSeen>& prompts_seen();
