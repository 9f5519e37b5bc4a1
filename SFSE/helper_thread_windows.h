#pragma once
// A short-lived thread beside the hold, and the state it shares with its owner:
// that state outlives the owner while the thread has not finished, since a thread
// kept suspended by someone else may still read or write it.
#include <windows.h>

namespace SFSE
{
	// A handle closed with its owner.
	class OwnedHandle
	{
	public:
		explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
		OwnedHandle(const OwnedHandle&) = delete;
		OwnedHandle& operator=(const OwnedHandle&) = delete;
		~OwnedHandle()
		{
			if (handle_) {
				CloseHandle(handle_);
			}
		}

		HANDLE get() const { return handle_; }
		explicit operator bool() const { return handle_ != nullptr; }

	private:
		HANDLE handle_;
	};

	inline HANDLE make_event(bool manual_reset)
	{
		return CreateEventW(nullptr, manual_reset, FALSE, nullptr);
	}

	inline bool signalled(HANDLE event, DWORD wait)
	{
		return WaitForSingleObject(event, wait) == WAIT_OBJECT_0;
	}

	// Shared is what the thread's body works on; its made() says that every handle it
	// needs was made.
	template <class Shared>
	class HelperThread
	{
	public:
		static constexpr DWORD kWaitForIt = 5000;  // ms
		using Body = void (*)(Shared&);

		HelperThread() : state_(new State) {}
		HelperThread(const HelperThread&) = delete;
		HelperThread& operator=(const HelperThread&) = delete;

		~HelperThread()
		{
			if (thread_) {
				CloseHandle(thread_);
			}
			if (!thread_ || finished_) {
				delete state_;
			}
		}

		void start(Body body)
		{
			if (state_->running && state_->finished && state_->shared.made()) {
				state_->body = body;
				thread_ = CreateThread(nullptr, 0, &entry, state_, 0, &id_);
			}
		}

		bool started() const { return thread_ != nullptr; }
		bool finished() const { return finished_; }
		HANDLE handle() const { return thread_; }
		DWORD id() const { return id_; }
		Shared& shared() const { return state_->shared; }

		bool wait_until_running() const { return started() && signalled(state_->running.get(), kWaitForIt); }
		// Call once the thread was told to end.
		void wait_until_finished() { finished_ = signalled(state_->finished.get(), kWaitForIt); }

	private:
		struct State
		{
			OwnedHandle running { make_event(true) };
			OwnedHandle finished { make_event(true) };
			Body body = nullptr;
			Shared shared;
		};

		static DWORD WINAPI entry(void* state)
		{
			auto& thread = *static_cast<State*>(state);
			SetEvent(thread.running.get());
			thread.body(thread.shared);
			// The last it touches: from here its owner may give everything back.
			SetEvent(thread.finished.get());
			return 0;
		}

		State* state_;
		HANDLE thread_ = nullptr;
		DWORD id_ = 0;
		bool finished_ = false;
	};
}
