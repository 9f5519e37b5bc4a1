// The call write under Wine with the system's real FlushProcessWriteBuffers:
// one call whose displacement straddles a 64-byte line, rewritten many times
// while threads call it. Prints the calls, and those that reached neither
// destination (a torn call), for scripts/bench.sh to count over many runs.
// toggle_bench [CALLERS [WRITES [LINE_OFFSET]]], by default 2, 20000 and 62.
#include "SFSE/trampoline_memory_windows.h"
#include "tests/support/toggled_call.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
	const int callers = argc > 1 ? std::atoi(argv[1]) : 2;
	const int writes = argc > 2 ? std::atoi(argv[2]) : 20000;
	const auto line_offset = static_cast<std::size_t>(argc > 3 ? std::atoi(argv[3]) : 62);
	SFSE::WindowsTrampolineMemory memory;
	const auto counts = toggled_call::toggle(memory, line_offset, callers, writes);
	std::printf("calls=%llu torn=%llu faults=%llu breakpoints=%llu\n", static_cast<unsigned long long>(counts.calls),
	    static_cast<unsigned long long>(counts.torn), static_cast<unsigned long long>(counts.faults),
	    static_cast<unsigned long long>(counts.breakpoints));
	return counts.calls ? 0 : 3;
}
