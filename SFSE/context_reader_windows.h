#pragma once
// A thread that reads other threads' contexts for the hold, so that the hold can give
// up on one: under Wine, GetThreadContext on a thread that is known but has not started
// yet (its creator held inside CreateThread) waits for good.
#include "SFSE/helper_thread_windows.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace SFSE
{
	class ContextReader
	{
	public:
		struct Place
		{
			bool known = false;  // GetThreadContext succeeded
			std::uintptr_t instruction = 0;
		};

		// Starts the reader, which is ready once it runs.
		ContextReader();
		~ContextReader();

		DWORD thread_id() const { return helper_.id(); }
		// Waits until it runs, so that it needs no lock a held thread could own.
		void wait_until_running() { away_ = !helper_.wait_until_running(); }
		// Room for a read of this many threads; call before the hold.
		void reserve(std::size_t threads);
		// It runs and has finished every earlier read. Allocates nothing.
		bool ready();
		// Reads where each thread stands, in order, and waits for each at most a while
		// after the one before: a whole read of many threads costs one hand-off, not one
		// a thread. Returns how many came; the next one did not. Allocates nothing; call
		// only when ready, with no more threads than reserved.
		std::size_t read(std::span<const HANDLE> threads, std::span<Place> places);

	private:
		// What the reader thread uses; it outlives the reader while a read is unfinished.
		struct Shared
		{
			OwnedHandle asked { make_event(false) };
			OwnedHandle answered { make_event(false) };
			bool stopping = false;
			std::vector<HANDLE> threads;
			std::vector<Place> places;
			std::size_t count = 0;
			std::atomic<std::size_t> done { 0 };
			std::atomic<bool> given_up { false };  // the owner stopped waiting: the rest is not read

			bool made() const { return asked && answered; }
		};

		static void run(Shared& reader);

		HelperThread<Shared> helper_;
		bool away_ = true;  // it does not run yet, or a read is unfinished
	};
}
