#pragma once
// The block a call ends, as two builds of a function compare it: the
// instructions from the block's leader (a part's start, a branch's target or
// the instruction after a branch) up to the call, each by its kind, padding
// left out, and what they refer to, by the names the two builds share.
#include "tools/port/function_code.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace port
{
	// Real calls to the target only, as the function's paths reach them.
	std::vector<const Instruction*> calls_to(const FunctionCode& code, std::uint64_t target);

	// What a game's code refers to at an address, named so that the other game names it the same
	// way, where it can be named.
	using Names = std::function<std::optional<std::string>(std::uint64_t rva)>;

	struct CallBlock
	{
		std::uint64_t begin;
		std::uint64_t call;
		std::vector<InstructionKind> kinds;
		std::vector<std::string> references;  // the call's own target left out: its callee is matched by id
	};

	// The call is one of the code's reached instructions.
	CallBlock call_block(const FunctionCode& code, const Instruction& call, const Names& names);

	// How the new call's block differs from the old site's, naming both, if it does.
	std::optional<std::string> block_difference(const CallBlock& old_block, const CallBlock& new_block);

	struct LikeBlock
	{
		std::size_t number;  // among the calls, from 1
		std::uint64_t rva;
	};

	// Another of the calls whose block is like this one's, if one is.
	std::optional<LikeBlock> like_block(const FunctionCode& code, const std::vector<const Instruction*>& calls,
	    const CallBlock& block, const Names& names);
}
