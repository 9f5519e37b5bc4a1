#pragma once
// A memory map the trampoline's search walks instead of the system's, code
// that is real memory with a protection of the fake's, and a record of what
// the trampoline asked of it through both its seams, in one order.
#include "REL/page_protection.h"
#include "SFSE/patch/branch_layout.h"
#include "SFSE/patch/code_writer.h"
#include "SFSE/patch/virtual_memory.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <source_location>
#include <utility>
#include <vector>

struct FakeMemory final : SFSE::VirtualMemory, SFSE::CodeWriter
{
	static constexpr std::uint32_t kInvalidParameter = 87;
	static constexpr std::uint32_t kInvalidAddress = 487;
	static constexpr std::uint32_t kNotEnoughMemory = 8;
	static constexpr std::uint32_t kNoAccess = 998;
	static constexpr std::uint32_t kExecuteRead = REL::kPageExecuteRead;
	static constexpr std::uint32_t kExecuteReadWrite = REL::kPageExecuteReadWrite;

	// Regions in address order; a query outside all of them fails.
	std::vector<Region> map;
	std::size_t granularity = 0x10000;
	std::set<std::uintptr_t> refused_allocations;
	bool refuse_protection = false;
	std::set<std::uintptr_t> refused_protections;
	std::set<std::uintptr_t> refused_restores;
	bool refuse_release = false;
	// Where allocations land; by default the fake address itself, never touched.
	void* hand_out = nullptr;

	std::vector<std::uintptr_t> queries;
	std::vector<std::uintptr_t> allocations;
	std::vector<void*> releases;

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

	// Each site's protection, by the address it is made writable at: read/execute until then.
	std::map<std::uintptr_t, std::uint32_t> protection_at;
	// A second writer on the code, called just after a site was made writable.
	std::function<void(std::uintptr_t site)> after_make_writable;
	// The bytes a refused write stores all the same.
	std::size_t stored_when_refused = 0;
	int refused_writes = 0;

	std::variant<std::uint32_t, SFSE::Refusal> make_writable(std::uintptr_t address, std::size_t) noexcept override
	{
		if (refuse_protection || refused_protections.contains(address)) {
			return SFSE::Refusal { "VirtualProtect", kInvalidAddress, std::source_location::current() };
		}
		events.push_back({ Step::make_writable, address, {}, 0 });
		const auto found = protection_at.emplace(address, kExecuteRead).first;
		const auto previous = std::exchange(found->second, kExecuteReadWrite);
		if (after_make_writable) {
			after_make_writable(address);
		}
		return previous;
	}

	Result<void> restore_protection(std::uintptr_t address, std::size_t, std::uint32_t protection) override
	{
		if (refused_restores.contains(address)) {
			return failed("VirtualProtect", kInvalidAddress);
		}
		events.push_back({ Step::restore, address, {}, protection });
		protection_at[address] = protection;
		return {};
	}

	bool refuse_handler = false;
	int handler_arms = 0;
	// Called at each serialisation, after its snapshot: what a thread that meets a site then would see.
	std::function<void()> on_serialise;
	// The bytes at each watched address, as each serialisation found them.
	std::vector<std::uintptr_t> watched;
	std::size_t watched_size = 5;
	std::vector<std::vector<std::vector<unsigned char>>> serialisations;

	// Everything the trampoline asked of the code, in order.
	enum class Step
	{
		make_writable,
		restore,
		write,
		refused_write,
		serialise,
		barrier,
		flush,
	};
	struct Event
	{
		Step step;
		std::uintptr_t address;
		std::vector<unsigned char> bytes;  // a write's
		std::uint32_t protection;          // a restore's
	};
	std::vector<Event> events;

	std::vector<Event> only(Step step) const
	{
		std::vector<Event> found;
		std::ranges::copy_if(events, std::back_inserter(found), [&](const Event& event) { return event.step == step; });
		return found;
	}

	Result<void> arm() override
	{
		++handler_arms;
		if (refuse_handler) {
			return failed("AddVectoredExceptionHandler", kNotEnoughMemory);
		}
		return {};
	}

	// A write is refused where the site it lies in is not writable, as the system's
	// write over a page that another writer has just made read-only again.
	std::optional<SFSE::Refusal> write_code(
	    std::uintptr_t address, std::span<const std::uint8_t> bytes) noexcept override
	{
		auto site = protection_at.upper_bound(address);
		bool writable = site != protection_at.begin() && address - (--site)->first < sizeof(SFSE::CallPatch) &&
		                REL::writable(site->second);
		// A writer that retried without making the code writable again would never end.
		if (!writable && ++refused_writes > 100) {
			ADD_FAILURE() << "the write at 0x" << std::hex << address << " was refused 100 times";
			writable = true;
		}
		events.push_back({ writable ? Step::write : Step::refused_write, address, { bytes.begin(), bytes.end() }, 0 });
		std::memcpy(reinterpret_cast<void*>(address), bytes.data(),
		    writable ? bytes.size() : std::min(stored_when_refused, bytes.size()));
		if (writable) {
			return std::nullopt;
		}
		return SFSE::Refusal { "A store into the game's code", kNoAccess, std::source_location::current() };
	}

	void serialise() noexcept override
	{
		events.push_back({ Step::serialise, 0, {}, 0 });
		auto& snapshot = serialisations.emplace_back();
		for (const auto address : watched) {
			const auto bytes = reinterpret_cast<const unsigned char*>(address);
			snapshot.emplace_back(bytes, bytes + watched_size);
		}
		if (on_serialise) {
			on_serialise();
		}
	}

	void barrier() noexcept override { events.push_back({ Step::barrier, 0, {}, 0 }); }

	void flush_instruction_cache(std::uintptr_t address, std::size_t) noexcept override
	{
		events.push_back({ Step::flush, address, {}, 0 });
	}
};
