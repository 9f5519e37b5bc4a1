/*
 * Puts wrappers into the import slots of the module given to watch, so its calls can be refused,
 * altered or recorded before the system's function runs. The watch function copies the options and
 * the sites' displacements first, since the wrappers depend on both. Whatever serialise_first sets
 * must be set before watch, which looks at it to decide whether the FlushProcessWriteBuffers slot
 * is replaced. The wrappers put what they see into fixed arrays, and note turns those into
 * transcript lines later.
 */
#include "standin/plugin_calls.h"

#include "standin/game.h"
#include "standin/imports.h"
#include "standin/transcript.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

namespace plugin_calls
{
	namespace
	{
		Options chosen;

		using AddHandler = PVOID(WINAPI*)(ULONG, PVECTORED_EXCEPTION_HANDLER);
		AddHandler system_add_handler = nullptr;
		constexpr int kMostHandlers = 8;
		ULONG handler_first[kMostHandlers];
		std::atomic<int> handlers { 0 };

		using Protect = BOOL(WINAPI*)(LPVOID, SIZE_T, DWORD, PDWORD);
		Protect system_protect = nullptr;
		using Allocate = LPVOID(WINAPI*)(LPVOID, SIZE_T, DWORD, DWORD);
		Allocate system_allocate = nullptr;
		using Serialise = void(WINAPI*)();
		Serialise system_serialise = nullptr;
		void (*first_step)() = nullptr;

		// What the sites hold at a recorded call.
		enum class Sites
		{
			breakpoints_old,  // 0xCC, every displacement the game's own
			breakpoints_new,  // 0xCC, every displacement new
			calls_new,        // 0xE8, every displacement new
			calls_old,
			mixed
		};

		struct Event
		{
			bool flush;
			bool page_stored;  // the page was written since its last protection change
			DWORD protection;
			Sites sites;
		};
		// Recorded during the write, which allows no allocation and no lock.
		constexpr int kMostEvents = 64;
		Event events[kMostEvents];
		std::atomic<int> event_count { 0 };

		// Site n's displacement is at index n - 1, because sites are numbered from 1.
		std::int32_t old_displacements[game::kSites];
		// The one page the plugin allocated, its protection as the plugin last set it, and
		// its first word as last read.
		std::uintptr_t own_page = 0;
		DWORD own_protection = PAGE_READWRITE;
		// The base for page_stored: a word that differs from this one at the next protection
		// change counts as a store.
		std::uint32_t own_word = 0;

		// Counts the sites that hold 0xCC and those that still hold their old displacement; either
		// count must be none or all, or the state is mixed. With three sites, two of them at 0xCC,
		// breakpoints is 2, neither 0 nor 3, so the result is mixed.
		Sites sites_now()
		{
			int breakpoints = 0, old = 0;
			for (int n = 1; n <= game::kSites; ++n) {
				const auto call = game::site(n).call;
				std::int32_t displacement;
				std::memcpy(&displacement, call + 1, 4);
				breakpoints += call[0] == 0xCC;
				old += displacement == old_displacements[n - 1];
			}
			if ((breakpoints != 0 && breakpoints != game::kSites) || (old != 0 && old != game::kSites)) {
				return Sites::mixed;
			}
			return breakpoints ? (old ? Sites::breakpoints_old : Sites::breakpoints_new)
			                   : (old ? Sites::calls_old : Sites::calls_new);
		}

		// Events past the 64th are dropped. The entry is filled before the count goes up, so a
		// loop bounded by event_count does not reach an unfilled one.
		void record(const Event& event)
		{
			if (const int n = event_count.load(); n < kMostEvents) {
				events[n] = event;
				event_count = n + 1;
			}
		}

		bool readable(DWORD protection)
		{
			return protection == PAGE_READWRITE || protection == PAGE_READONLY;
		}

		// Call only while the page's protection is readable; under PAGE_NOACCESS the load itself
		// would fault.
		std::uint32_t page_word()
		{
			return std::atomic_ref { *reinterpret_cast<std::uint32_t*>(own_page) }.load();
		}

		PVOID WINAPI add_handler(ULONG first, PVECTORED_EXCEPTION_HANDLER handler)
		{
			// Noted before the refusal below, so a refused handler is still listed by note.
			if (const int n = handlers.load(); n < kMostHandlers) {
				handler_first[n] = first;
				handlers = n + 1;
			}
			if (chosen.refused_handler) {
				SetLastError(ERROR_NOT_ENOUGH_MEMORY);
				return nullptr;
			}
			return system_add_handler(first, handler);
		}

		LPVOID WINAPI allocate(LPVOID address, SIZE_T size, DWORD type, DWORD protection)
		{
			const auto memory = system_allocate(address, size, type, protection);
			// Only a read/write allocation of at most one page is taken as the page to follow, and
			// a later one that fits replaces it. VirtualAlloc returns a page-aligned base here,
			// which on_own_page relies on.
			if (memory && size <= 4096 && protection == PAGE_READWRITE) {
				own_page = reinterpret_cast<std::uintptr_t>(memory);
			}
			return memory;
		}

		bool on_own_page(LPVOID address)
		{
			// Clearing the low 12 bits gives the page's base: 0x20010 becomes 0x20000. The first
			// test keeps addresses in page 0 from matching while no page is known.
			return own_page && (reinterpret_cast<std::uintptr_t>(address) & ~std::uintptr_t { 4095 }) == own_page;
		}

		// Whether the call makes site number (0 for none) writable.
		bool makes_writable(int number, LPVOID address, SIZE_T size, DWORD protection)
		{
			if (!number || protection != PAGE_EXECUTE_READWRITE) {
				return false;
			}
			const auto site = reinterpret_cast<std::uintptr_t>(game::site(number).call);
			const auto start = reinterpret_cast<std::uintptr_t>(address);
			// A site is five bytes, the opcode and a four-byte displacement, and both ranges
			// exclude their end. For a site at 0x1003, a change of 4 bytes from 0x1000 ends at
			// 0x1004 and overlaps; one of 3 bytes ends at 0x1003 and does not.
			return start < site + 5 && site < start + size;
		}

		BOOL WINAPI protect(LPVOID address, SIZE_T size, DWORD protection, PDWORD previous)
		{
			if (makes_writable(chosen.refused_protection_site, address, size, protection)) {
				SetLastError(ERROR_ACCESS_DENIED);
				return FALSE;
			}
			if (makes_writable(chosen.reprotected_site, address, size, protection)) {
				// Cleared in the copied options, so later calls for the site go through unaltered.
				chosen.reprotected_site = 0;
				const auto done = system_protect(address, size, protection, previous);
				DWORD ignored;
				// The protection this replaces goes to a separate variable, so the caller's
				// previous keeps what the first change reported.
				system_protect(address, size, PAGE_EXECUTE_READ, &ignored);
				return done;
			}
			if (!chosen.record_serialisations || !on_own_page(address)) {
				return system_protect(address, size, protection, previous);
			}
			// Read before the change, which may make the page unreadable; own_protection tells
			// whether it can be read now.
			const bool stored = readable(own_protection) && page_word() != own_word;
			const auto done = system_protect(address, size, protection, previous);
			if (done) {
				own_protection = protection;
				// A page made unreadable keeps the earlier word as its base until it can be read
				// again.
				if (readable(protection)) {
					own_word = page_word();
				}
			}
			record({ false, stored, protection, sites_now() });
			return done;
		}

		// The slot's one wrapper, so that what shares it runs in this order: the step given
		// first (serialise_first), the record, the system's.
		void WINAPI serialise()
		{
			if (first_step) {
				first_step();
			}
			if (chosen.record_serialisations) {
				record({ true, false, 0, sites_now() });
			}
			system_serialise();
		}

		const char* sites_text(Sites sites)
		{
			switch (sites) {
			case Sites::breakpoints_old: return "int3 and the old displacements";
			case Sites::breakpoints_new: return "int3 and the new displacements";
			case Sites::calls_new: return "the new calls";
			case Sites::calls_old: return "the old calls";
			default: return "mixed bytes";
			}
		}

		std::string protection_text(DWORD protection)
		{
			switch (protection) {
			case PAGE_NOACCESS: return "PAGE_NOACCESS";
			case PAGE_READONLY: return "PAGE_READONLY";
			case PAGE_READWRITE: return "PAGE_READWRITE";
			default: return fmt::format("0x{:X}", protection);
			}
		}
	}

	void watch(HMODULE plugin, const Options& options)
	{
		chosen = options;
		for (int n = 1; n <= game::kSites; ++n) {
			std::memcpy(&old_displacements[n - 1], game::site(n).call + 1, 4);
		}
		system_add_handler = imports::replace(plugin, "AddVectoredExceptionHandler", &add_handler);
		system_protect = imports::replace(plugin, "VirtualProtect", &protect);
		bool found = system_add_handler && system_protect;
		// The slot is left alone when neither recording nor a first step needs it.
		if (options.record_serialisations || first_step) {
			system_serialise = imports::replace(plugin, "FlushProcessWriteBuffers", &serialise);
		}
		if (options.record_serialisations) {
			system_allocate = imports::replace(plugin, "VirtualAlloc", &allocate);
			found = found && system_allocate && system_serialise;
		}
		if (!found) {
			transcript::note("plugin's imports: not found");
		}
		if (first_step && !system_serialise) {
			transcript::note("import FlushProcessWriteBuffers: not found");
		}
	}

	void serialise_first(void (*step)())
	{
		first_step = step;
	}

	void note()
	{
		for (int i = 0; i < handlers.load(); ++i) {
			transcript::note("plugin's exception handler: first={}", handler_first[i]);
		}
		for (int i = 0; i < event_count.load(); ++i) {
			const auto& event = events[i];
			transcript::note("plugin's serialisation: {}; sites: {}",
			    event.flush ? std::string { "FlushProcessWriteBuffers" }
			                : "its page made " + protection_text(event.protection) +
			                      (event.page_stored ? " after a store to it" : ""),
			    sites_text(event.sites));
		}
	}
}
