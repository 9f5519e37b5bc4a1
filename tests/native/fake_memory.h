#pragma once
// A memory map the trampoline's search walks instead of the system's, threads
// it is told of, and a record of what the trampoline asked of it.
#include "SFSE/trampoline_memory.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

struct FakeMemory final : SFSE::TrampolineMemory
{
	static constexpr std::uint32_t kInvalidParameter = 87;
	static constexpr std::uint32_t kInvalidAddress = 487;
	static constexpr std::uint32_t kExecuteRead = 0x20;

	// Regions in address order; a query outside all of them fails.
	std::vector<Region> map;
	std::size_t granularity = 0x10000;
	std::uintptr_t code_end = 0;
	std::set<std::uintptr_t> refused_allocations;
	bool refuse_protection = false;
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
		if (refuse_protection) {
			return failed("VirtualProtect", kInvalidAddress);
		}
		protections.push_back({ address, size, 0 });
		return kExecuteRead;
	}

	void restore_protection(std::uintptr_t address, std::size_t size, std::uint32_t previous) override
	{
		protections.push_back({ address, size, previous });
	}

	// What write_calls tells of the other threads, and the sites a thread stays inside of.
	CallsWrite threads;
	std::map<std::uintptr_t, std::uint32_t> thread_inside;

	CallsWrite write_calls(std::span<const SiteCall> calls) override
	{
		auto result = threads;
		for (const auto& [site, call] : calls) {
			const auto inside = thread_inside.find(site);
			result.thread_inside.push_back(inside == thread_inside.end() ? 0 : inside->second);
			if (!result.thread_inside.back()) {
				std::memcpy(reinterpret_cast<void*>(site), &call, sizeof call);
				flushes.push_back(site);
			}
		}
		return result;
	}
	std::uintptr_t game_code_end() override { return code_end; }
};
