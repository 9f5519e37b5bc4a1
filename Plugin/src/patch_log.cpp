/*
 * Logs a line for each call that was written and gathers the errors of the rest into the closing
 * count. Sites, calls and writes are paired by index, so the first and last must be at least as
 * long as calls.
 */
#include "Plugin/src/patch_log.h"

#include "support/log.h"

#include <fmt/format.h>

#include <string>

void LogPatches(const CallSites& sites, std::span<const SFSE::Trampoline::Call> calls,
    std::span<const SFSE::Trampoline::CallWrite> writes)
{
	std::size_t patched = 0;
	std::string refusals;
	for (std::size_t i = 0; i < calls.size(); ++i) {
		const auto& where = sites[i];
		const auto& write = writes[i];
		if (write.written) {
			++patched;
			vlog::info("site {} ({}+{}) at 0x{:X}: call 0x{:X} -> stub 0x{:X} -> 0x{:X}", i + 1, where.id, where.offset,
			    calls[i].site, write.previous, write.stub, calls[i].destination);
		} else {
			// Each refusal brings its own leading separator, so the closing line can append them
			// as they are: "6 of 7 call sites patched; site 3: ...".
			refusals += fmt::format("; site {}: {}", i + 1, write.written.error().message);
		}
	}
	if (refusals.empty()) {
		vlog::info("{} of {} call sites patched", patched, calls.size());
	} else {
		vlog::error("{} of {} call sites patched{}", patched, calls.size(), refusals);
	}
}
