#include "SFSE/patch/write_gate.h"

#include <algorithm>
#include <atomic>

namespace SFSE::write_gate
{
	namespace
	{
		struct Entry
		{
			std::atomic<std::uintptr_t> site { 0 };  // 0: free
			// Odd while the site's write is in progress. Made odd before a site is
			// published, so a handler that finds the site sees its write.
			std::atomic<std::uint32_t> generation { 0 };
			std::uint64_t closed_at = 0;  // the writer's own: which entry to give up first
		};
		Entry entries[kMostSites];
		std::uint64_t closings = 0;

		static_assert(std::atomic<std::uintptr_t>::is_always_lock_free);
		static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

		Entry* find(std::uintptr_t site) noexcept
		{
			for (auto& entry : entries) {
				if (entry.site.load(std::memory_order_acquire) == site) {
					return &entry;
				}
			}
			return nullptr;
		}

		bool in_progress(const Entry& entry) noexcept
		{
			return entry.generation.load(std::memory_order_acquire) % 2;
		}

		// A free entry, else the one whose write ended longest ago: a thread that met its
		// breakpoint would have had all the writes since to reach the handler.
		Entry* room() noexcept
		{
			Entry* oldest = nullptr;
			for (auto& entry : entries) {
				if (entry.site.load(std::memory_order_relaxed) == 0) {
					return &entry;
				}
				if (!in_progress(entry) && (!oldest || entry.closed_at < oldest->closed_at)) {
					oldest = &entry;
				}
			}
			return oldest;
		}
	}

	bool open(std::span<const std::uintptr_t> sites) noexcept
	{
		if (sites.size() > kMostSites) {
			return false;
		}
		for (const auto site : sites) {
			if (const auto entry = find(site)) {
				if (!in_progress(*entry)) {
					entry->generation.fetch_add(1, std::memory_order_acq_rel);
				}
				continue;
			}
			const auto entry = room();  // never null: at most kMostSites are in progress
			entry->generation.fetch_add(1, std::memory_order_acq_rel);
			entry->site.store(site, std::memory_order_release);
		}
		return true;
	}

	void close(std::span<const std::uintptr_t> sites) noexcept
	{
		for (const auto site : sites) {
			if (const auto entry = find(site); entry && in_progress(*entry)) {
				entry->closed_at = ++closings;
				entry->generation.fetch_add(1, std::memory_order_acq_rel);
			}
		}
	}

	std::uint8_t code_byte(std::uintptr_t address) noexcept
	{
		return std::atomic_ref { *reinterpret_cast<std::uint8_t*>(address) }.load(std::memory_order_acquire);
	}

	bool resume_at_site(std::uintptr_t address, Pause pause, ReadByte read) noexcept
	{
		const auto entry = address ? find(address) : nullptr;
		if (!entry) {
			return false;
		}
		for (unsigned round = 0;; ++round) {
			const auto before = entry->generation.load(std::memory_order_acquire);
			if (read(address) != kBreakpoint) {
				return true;
			}
			if (before % 2 == 0) {
				// A breakpoint while no write is in progress is someone else's, unless a
				// write began while the byte was read.
				if (entry->generation.load(std::memory_order_acquire) == before) {
					return false;
				}
				continue;
			}
			pause(round);
		}
	}
}
