// The call write under Wine with the system's own FlushProcessWriteBuffers:
// one call whose displacement straddles a 64-byte line, rewritten many times
// while threads call it. Prints the calls, and those that reached neither
// destination (torn calls), for scripts/bench.sh to count over many runs.
// Built a second time with TOGGLE_BENCH_WITHOUT_BARRIER, Vantrel's own barrier
// planted out, the system's serialisation alone, as before the barrier.
// toggle_bench [CALLERS [WRITES [LINE_OFFSET]]], by default 2, 20000 and 62.
#include "SFSE/patch/code_writer_windows.h"
#include "tests/support/toggled_call.h"

#include <cstdio>
#include <cstdlib>

#ifdef TOGGLE_BENCH_WITHOUT_BARRIER
namespace
{
	// Everything as the plugin's code writer does it, but the barrier.
	class WithoutBarrier final : public SFSE::CodeWriter
	{
	public:
		Result<void> arm() override { return system_.arm(); }
		std::optional<SFSE::Refusal> write_code(
		    std::uintptr_t address, std::span<const std::uint8_t> bytes) noexcept override
		{
			return system_.write_code(address, bytes);
		}
		void serialise() noexcept override { system_.serialise(); }
		void barrier() noexcept override {}
		void flush_instruction_cache(std::uintptr_t address, std::size_t size) noexcept override
		{
			system_.flush_instruction_cache(address, size);
		}

	private:
		SFSE::WindowsCodeWriter system_;
	};
}
#endif

int main(int argc, char** argv)
{
	const int callers = argc > 1 ? std::atoi(argv[1]) : 2;
	const int writes = argc > 2 ? std::atoi(argv[2]) : 20000;
	const auto line_offset = static_cast<std::size_t>(argc > 3 ? std::atoi(argv[3]) : 62);
#ifdef TOGGLE_BENCH_WITHOUT_BARRIER
	WithoutBarrier code;
#else
	SFSE::WindowsCodeWriter code;
#endif
	const auto counts = toggled_call::toggle(code, line_offset, callers, writes);
	std::printf("calls=%llu torn=%llu faults=%llu breakpoints=%llu\n", static_cast<unsigned long long>(counts.calls),
	    static_cast<unsigned long long>(counts.torn), static_cast<unsigned long long>(counts.faults),
	    static_cast<unsigned long long>(counts.breakpoints));
	return counts.calls ? 0 : 3;
}
