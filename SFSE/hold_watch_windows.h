#pragma once
// A short-lived thread that watches the patching thread while it holds the game's
// threads: when another thread (another mod's, say) suspends it then and keeps it
// suspended, each may be waiting for the other, so the watch lets it go.
#include "SFSE/helper_thread_windows.h"

#include <windows.h>

#include <array>
#include <atomic>

namespace SFSE
{
	class HoldWatch
	{
	public:
		// Returns once the watch runs, so that it needs no lock a held thread could own.
		HoldWatch();
		~HoldWatch();

		DWORD thread_id() const { return helper_.id(); }
		// Ends the watch; allocates nothing.
		void stop();
		// How long the patching thread was kept suspended before it was let go, in milliseconds; 0 if never.
		int let_go_after() const;

	private:
		// What the watch thread uses; it outlives the watch while that thread has not finished.
		struct Shared
		{
			HANDLE patcher = nullptr;
			HANDLE running = nullptr;
			HANDLE done = nullptr;
			HANDLE finished = nullptr;
			std::atomic<int> let_go_after { 0 };

			std::array<HANDLE, 4> handles() const { return { patcher, running, done, finished }; }
		};

		static DWORD WINAPI watch(void* shared);

		HelperThread<Shared> helper_;
	};
}
