#pragma once
// The sites whose calls are being rewritten behind a breakpoint on their first
// byte, shared by the writing thread and the breakpoint handler. The handler
// reads the table without locks: a game thread waiting in it may hold any lock,
// the writer's included.
#include <cstddef>
#include <cstdint>
#include <span>

namespace SFSE::write_gate
{
	inline constexpr std::uint8_t kBreakpoint = 0xCC;  // int3
	inline constexpr std::size_t kMostSites = 64;

	// Marks the sites' writes as in progress, a site written before taking its
	// entry again; false, with nothing marked, for more sites than the table holds.
	bool open(std::span<const std::uintptr_t> sites) noexcept;
	// Their writes have ended. An entry stays, for a thread that met the breakpoint
	// during the write and reaches the handler only now, until the table needs its room.
	void close(std::span<const std::uintptr_t> sites) noexcept;

	// How a thread waits for a write in progress: called with the number of times it
	// was called before.
	using Pause = void (*)(unsigned round) noexcept;

	// How the handler reads the byte at a site.
	using ReadByte = std::uint8_t (*)(std::uintptr_t address) noexcept;
	// The code's byte, read after everything read before it.
	std::uint8_t code_byte(std::uintptr_t address) noexcept;

	// For a breakpoint met at the address: true when it is the first byte of a site
	// that Vantrel writes or wrote, once the byte there (through read) is the call's
	// again (waiting, through pause, while the write is in progress); the thread then
	// runs the call. False for any other breakpoint, and for a breakpoint at a site
	// while no write of Vantrel's is in progress: a debugger's or another plugin's.
	bool resume_at_site(std::uintptr_t address, Pause pause, ReadByte read) noexcept;
}
