#pragma once
// Holds every other thread of the process still, each outside the calls about to
// be written, so that none runs a half-written call.
#include "SFSE/context_reader_windows.h"
#include "SFSE/hold_watch_windows.h"
#include "SFSE/trampoline_memory.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>
#include <span>
#include <vector>

namespace SFSE
{
	class ThreadHold
	{
	public:
		// Lists the threads and sets aside room for those that start while they are held.
		explicit ThreadHold(std::span<const TrampolineMemory::SiteCall> calls);
		ThreadHold(const ThreadHold&) = delete;
		ThreadHold& operator=(const ThreadHold&) = delete;
		~ThreadHold();

		// From here to release nothing may take a lock that a held thread could own:
		// no allocation, no logging, no formatting.
		void hold();
		// The thread that stayed inside the call, or 0.
		std::uint32_t thread_inside(std::size_t call) const;
		void release();

		// What the hold could not cover, told after release.
		void report(TrampolineMemory::CallsWrite& write) const;

	private:
		// What went wrong, kept as plain data while threads are held.
		struct Failure
		{
			const char* step;  // the system function that failed; null when no room was set aside
			DWORD code;
			std::source_location site = std::source_location::current();

			Error error() const;
		};
		struct Trouble
		{
			DWORD thread;
			Failure why;
		};

		struct Held
		{
			HANDLE handle;
			DWORD id;
			bool suspended;
			bool placed;          // its context was read, or cannot be
			std::int32_t inside;  // the call it stayed inside of, or -1
		};

		bool walk();
		bool walk_system_list();
		bool own(DWORD id) const;
		bool known(DWORD id);
		bool take(HANDLE handle, DWORD id);
		void suspend(Held& thread);
		void place_new();
		void place(Held& thread, ContextReader::Place where);
		void place_unanswered(Held& thread);
		std::size_t read(std::span<const HANDLE> threads, std::span<ContextReader::Place> places);
		std::int32_t call_at(ContextReader::Place place) const;
		void note_trouble(DWORD id, const char* step, DWORD error,
		    const std::source_location& site = std::source_location::current());

		// Started before the threads are listed, so they are never held.
		HoldWatch watch_;
		std::array<ContextReader, 2> readers_;  // a second for when the first waits for good
		std::span<const TrampolineMemory::SiteCall> calls_;
		std::vector<Held> threads_;
		// Room for one read of every thread not placed yet.
		std::vector<std::size_t> unplaced_;
		std::vector<HANDLE> unplaced_handles_;
		std::vector<ContextReader::Place> places_;
		std::vector<Trouble> troubles_;
		std::vector<std::byte> system_list_;  // room for the system's thread list, once a walk has needed it
		std::optional<Failure> listing_trouble_;
		bool holding_ = false;
		int walks_ = 0;
		bool bounded_ = false;
		std::size_t cursor_ = 0;  // where the last thread was found: walks meet threads in the same order
		int priority_ = THREAD_PRIORITY_NORMAL;
	};
}
