#pragma once
// A short-lived thread that watches the patching thread while it holds the game's
// threads: when another thread (another mod's, say) suspends it then and keeps it
// suspended, each may be waiting for the other, so the watch lets it go.
#include <windows.h>

#include <atomic>

namespace SFSE
{
	class HoldWatch
	{
	public:
		HoldWatch();
		HoldWatch(const HoldWatch&) = delete;
		HoldWatch& operator=(const HoldWatch&) = delete;
		~HoldWatch();

		DWORD thread_id() const { return id_; }
		// Ends the watch; allocates nothing.
		void stop();
		// How long the patching thread was kept suspended before it was let go, in milliseconds; 0 if never.
		int let_go_after() const { return let_go_after_.load(); }

	private:
		static DWORD WINAPI watch(void* self);

		HANDLE patcher_ = nullptr;
		HANDLE done_ = nullptr;
		HANDLE thread_ = nullptr;
		DWORD id_ = 0;
		bool stopped_ = false;
		std::atomic<int> let_go_after_ { 0 };
	};
}
