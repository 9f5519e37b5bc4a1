#pragma once
// A short-lived thread that watches the patching thread while it holds the game's
// threads: when another thread (another mod's, say) suspends it then and keeps it
// suspended, each may be waiting for the other, so the watch lets it go.
#include "SFSE/helper_thread_windows.h"

#include <windows.h>

#include <atomic>

namespace SFSE
{
	// A handle to the calling thread that other threads may use to suspend it.
	HANDLE open_this_thread();

	class HoldWatch
	{
	public:
		// Starts the watch.
		HoldWatch();
		~HoldWatch();

		DWORD thread_id() const { return helper_.id(); }
		// Waits until it runs, so that it needs no lock a held thread could own.
		void wait_until_running() { helper_.wait_until_running(); }
		// Ends the watch; allocates nothing.
		void stop();
		// How long the patching thread was kept suspended before it was let go, in milliseconds; 0 if never.
		int let_go_after() const;

	private:
		// What the watch thread uses; it outlives the watch while that thread has not finished.
		struct Shared
		{
			OwnedHandle patcher { open_this_thread() };  // made on the patching thread
			OwnedHandle done { make_event(true) };
			std::atomic<int> let_go_after { 0 };

			bool made() const { return patcher && done; }
		};

		static void watch(Shared& watch);

		HelperThread<Shared> helper_;
	};
}
