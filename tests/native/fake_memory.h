#pragma once
// A memory map the trampoline's search walks instead of the system's, code
// that is real memory, and a record of what the trampoline asked of it.
#include "SFSE/trampoline_memory.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

struct FakeMemory final : SFSE::TrampolineMemory
{
	static constexpr std::uint32_t kInvalidParameter = 87;
	static constexpr std::uint32_t kInvalidAddress = 487;
	static constexpr std::uint32_t kExecuteRead = 0x20;
	static constexpr std::uint32_t kNotEnoughMemory = 8;

	// Regions in address order; a query outside all of them fails.
	std::vector<Region> map;
	std::size_t granularity = 0x10000;
	std::uintptr_t code_end = 0;
	std::set<std::uintptr_t> refused_allocations;
	bool refuse_protection = false;
	std::set<std::uintptr_t> refused_protections;
	bool refuse_release = false;
	// Where allocations land; by default the fake address itself, never touched.
	void* hand_out = nullptr;

	std::vector<std::uintptr_t> queries;
	std::vector<std::uintptr_t> allocations;
	std::vector<void*> releases;
	struct Protection
	{
		std::uintptr_t address;
		std::size_t size;
		std::uint32_t protection;  // 0 for a change to writable, else the protection restored
	};
	std::vector<Protection> protections;
	std::vector<std::uintptr_t> flushes;

	std::size_t allocation_granularity() override { return granularity; }

	// The Error the system's function would make, as the Windows seam words it.
	static Error failed(const char* function, std::uint32_t code)
	{
		return fail(fmt::format("{} failed with code: 0x{:08X}", function, code));
	}

	Result<Region> query(std::uintptr_t address) override
	{
		queries.push_back(address);
		const auto found = std::ranges::find_if(
		    map, [&](const Region& region) { return address >= region.base && address - region.base < region.size; });
		if (found == map.end()) {
			return failed("VirtualQuery", kInvalidParameter);
		}
		return *found;
	}

	Result<void*> allocate(std::uintptr_t address, std::size_t) override
	{
		allocations.push_back(address);
		if (refused_allocations.contains(address)) {
			return failed("VirtualAlloc", kInvalidAddress);
		}
		return hand_out ? hand_out : reinterpret_cast<void*>(address);
	}

	Result<void> release(void* block) override
	{
		releases.push_back(block);
		if (refuse_release) {
			return failed("VirtualFree", kInvalidParameter);
		}
		return {};
	}

	Result<std::uint32_t> make_writable(std::uintptr_t address, std::size_t size) override
	{
		if (refuse_protection || refused_protections.contains(address)) {
			return failed("VirtualProtect", kInvalidAddress);
		}
		protections.push_back({ address, size, 0 });
		return kExecuteRead;
	}

	void restore_protection(std::uintptr_t address, std::size_t size, std::uint32_t previous) override
	{
		protections.push_back({ address, size, previous });
	}

	bool refuse_handler = false;
	int handler_arms = 0;
	// Called at each serialisation, after its snapshot: what a thread that meets a site then would see.
	std::function<void()> on_serialise;
	// The bytes at each watched address, as each serialisation found them.
	std::vector<std::uintptr_t> watched;
	std::size_t watched_size = 5;
	std::vector<std::vector<std::vector<unsigned char>>> serialisations;
	// Every write, flush and serialisation, in order: a flush is a write of no bytes
	// at its address, a serialisation one at 0.
	struct CodeWrite
	{
		std::uintptr_t address;
		std::vector<unsigned char> bytes;
	};
	std::vector<CodeWrite> code_writes;

	Result<void> arm_breakpoint_handler() override
	{
		++handler_arms;
		if (refuse_handler) {
			return failed("AddVectoredExceptionHandler", kNotEnoughMemory);
		}
		return {};
	}

	void write_code(std::uintptr_t address, std::span<const std::uint8_t> bytes) override
	{
		code_writes.push_back({ address, { bytes.begin(), bytes.end() } });
		std::memcpy(reinterpret_cast<void*>(address), bytes.data(), bytes.size());
	}

	void serialise() override
	{
		code_writes.push_back({ 0, {} });
		auto& snapshot = serialisations.emplace_back();
		for (const auto address : watched) {
			const auto bytes = reinterpret_cast<const unsigned char*>(address);
			snapshot.emplace_back(bytes, bytes + watched_size);
		}
		if (on_serialise) {
			on_serialise();
		}
	}

	void flush_instruction_cache(std::uintptr_t address, std::size_t) override
	{
		code_writes.push_back({ address, {} });
		flushes.push_back(address);
	}

	std::uintptr_t game_code_end() override { return code_end; }
};
