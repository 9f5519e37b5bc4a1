/*
 * Compares the code that leads up to a call in two builds of a function. call_block collects the
 * instruction kinds and named references from the block's leader to the call, block_difference
 * words the first difference between two such blocks, and like_block looks for another call that
 * the same block would fit. Addresses differ between builds, so they serve for messages and for
 * telling calls apart, not for likeness.
 */
#include "tools/port/call_block.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace port
{
	namespace
	{
		std::string listed(const std::vector<std::string>& references)
		{
			return references.empty() ? "nothing" : fmt::format("{}", fmt::join(references, ", "));
		}

		bool same(const CallBlock& one, const CallBlock& other)
		{
			// begin and call are left out, as two like blocks lie at different addresses.
			return one.kinds == other.kinds && one.references == other.references;
		}
	}

	std::vector<const Instruction*> calls_to(const FunctionCode& code, std::uint64_t target)
	{
		std::vector<const Instruction*> calls;
		for (const auto& instruction : code.reached) {
			if (instruction.call_target == target) {
				calls.push_back(&instruction);
			}
		}
		return calls;
	}

	CallBlock call_block(const FunctionCode& code, const Instruction& call, const Names& names)
	{
		// Found by rva, so call may be a copy rather than an element of reached. It must be
		// present, or last would be the end iterator and the loops below would read past the list.
		const auto last = std::ranges::find(code.reached, call.rva, &Instruction::rva);
		auto first = last;
		// Stops on the leader itself, which belongs to the block, or at the first instruction if
		// no leader comes earlier.
		while (first != code.reached.begin() && !first->leader) {
			--first;
		}
		CallBlock block { first->rva, call.rva, {}, {} };
		for (auto at = first; at <= last; ++at) {
			if (!at->nop) {
				block.kinds.push_back(at->kind);
			}
			if (at == last || !at->reference) {
				continue;
			}
			// A reference that cannot be named is dropped, so it never counts as a difference.
			if (auto name = names(*at->reference)) {
				block.references.push_back(std::move(*name));
			}
		}
		return block;
	}

	std::optional<std::string> block_difference(const CallBlock& old_block, const CallBlock& new_block)
	{
		std::string what;
		// Stops at the first unequal pair or at the end of the shorter list. With mov, lea, call
		// in the old and mov, call in the new, instruction 2 is reported; the sizes are compared
		// only when one list begins with the whole of the other. Positions leave out padding.
		const auto [in_new, in_old] = std::ranges::mismatch(new_block.kinds, old_block.kinds);
		if (in_new != new_block.kinds.end() && in_old != old_block.kinds.end()) {
			what = fmt::format("instruction {} is `{}` in the new game, `{}` in the old",
			    in_new - new_block.kinds.begin() + 1, in_new->text(), in_old->text());
		} else if (new_block.kinds.size() != old_block.kinds.size()) {
			what = fmt::format("it has {} instructions in the new game, {} in the old", new_block.kinds.size(),
			    old_block.kinds.size());
		} else if (new_block.references != old_block.references) {
			what = fmt::format("it refers to {} in the new game, to {} in the old", listed(new_block.references),
			    listed(old_block.references));
		} else {
			return std::nullopt;
		}
		return fmt::format("the new call's block (rva 0x{:08X} to 0x{:08X}) differs from the old site's (rva 0x{:08X} "
		                   "to 0x{:08X}): {}",
		    new_block.begin, new_block.call, old_block.begin, old_block.call, what);
	}

	std::optional<LikeBlock> like_block(const FunctionCode& code, const std::vector<const Instruction*>& calls,
	    const CallBlock& block, const Names& names)
	{
		for (std::size_t i = 0; i < calls.size(); ++i) {
			// The block's own call would match itself, so it is passed over by rva. The first
			// other match is returned, numbered from 1.
			if (calls[i]->rva != block.call && same(call_block(code, *calls[i], names), block)) {
				return LikeBlock { i + 1, calls[i]->rva };
			}
		}
		return std::nullopt;
	}
}
