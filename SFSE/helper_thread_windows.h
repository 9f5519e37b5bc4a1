#pragma once
// A short-lived thread beside the hold, and the state it shares with its owner:
// that state outlives the owner while the thread has not finished, since a thread
// kept suspended by someone else may still read or write it.
#include <windows.h>

namespace SFSE
{
	// Shared holds the handles it needs, `finished` among them, set as the last
	// thing the thread does, and lists them all in handles().
	template <class Shared>
	class HelperThread
	{
	public:
		static constexpr DWORD kWaitForIt = 5000;  // ms

		HelperThread() : shared_(new Shared) {}
		HelperThread(const HelperThread&) = delete;
		HelperThread& operator=(const HelperThread&) = delete;

		~HelperThread()
		{
			if (thread_) {
				CloseHandle(thread_);
			}
			if (thread_ && !finished_) {
				return;
			}
			for (const auto handle : shared_->handles()) {
				if (handle) {
					CloseHandle(handle);
				}
			}
			delete shared_;
		}

		// Starts the thread once every handle it needs was made.
		void start(LPTHREAD_START_ROUTINE body)
		{
			for (const auto handle : shared_->handles()) {
				if (!handle) {
					return;
				}
			}
			thread_ = CreateThread(nullptr, 0, body, shared_, 0, &id_);
		}

		bool started() const { return thread_ != nullptr; }
		bool finished() const { return finished_; }
		HANDLE handle() const { return thread_; }
		DWORD id() const { return id_; }
		Shared& shared() const { return *shared_; }

		bool signalled(HANDLE event, DWORD wait = kWaitForIt) const
		{
			return WaitForSingleObject(event, wait) == WAIT_OBJECT_0;
		}

		// Call once the thread was told to end.
		void wait_until_finished() { finished_ = signalled(shared_->finished); }

	private:
		Shared* shared_;
		HANDLE thread_ = nullptr;
		DWORD id_ = 0;
		bool finished_ = false;
	};
}
