/*
 * Builds the closing line of the patching and picks its level. The count comes first, then what
 * the hold missed, then the refusals, which the caller has already formatted with their
 * separators.
 */
#include "Plugin/src/patch_summary.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

namespace
{
	// ", but ..." for whatever the hold could not keep still; empty for a complete hold.
	std::string RanOnText(const SFSE::Trampoline::RanOn& ran_on)
	{
		std::vector<std::string> parts;
		if (const auto count = ran_on.threads.size()) {
			parts.push_back(fmt::format("{} thread{} ran on while they were written: {}", count, count == 1 ? "" : "s",
			    fmt::join(ran_on.threads, ", ")));
		}
		if (ran_on.unlisted) {
			parts.push_back("threads that could not be listed ran on while they were written");
		}
		if (ran_on.stopped_after_walks) {
			parts.push_back(fmt::format("the hold stopped after {} walks", ran_on.stopped_after_walks));
		}
		// The parts are joined here so that ", but" appears once, however many there are. One
		// thread printed as 412 and nothing else gives ", but 1 thread ran on while they were
		// written: 412".
		return parts.empty() ? std::string {} : fmt::format(", but {}", fmt::join(parts, "; "));
	}
}

PatchSummary SummarisePatches(
    std::size_t patched, std::size_t total, const SFSE::Trampoline::RanOn& ran_on, const std::string& refusals)
{
	auto text = fmt::format("{} of {} call sites patched{}{}", patched, total, RanOnText(ran_on), refusals);
	// Refusals outrank threads that ran on: with both, the level is an error and the text still
	// tells of both.
	const auto level = !refusals.empty() ? PatchSummary::Level::kError
	                   : ran_on.any()    ? PatchSummary::Level::kWarning
	                                     : PatchSummary::Level::kInfo;
	return { level, std::move(text) };
}
