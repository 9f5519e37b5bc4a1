#include "SFSE/hold_watch_windows.h"

#include <algorithm>

namespace SFSE
{
	namespace
	{
		// A hold seldom lasts this long, and each look costs the patching thread a pause.
		constexpr DWORD kFirstLook = 100;  // ms
		constexpr DWORD kLook = 20;        // ms between looks
		// Another thread's own brief look at a thread takes far less than this.
		constexpr int kLooksHeld = 5;
		constexpr DWORD kWaitForIt = 5000;
	}

	HoldWatch::HoldWatch() : shared_(new Shared)
	{
		DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &shared_->patcher,
		    THREAD_SUSPEND_RESUME, FALSE, 0);
		shared_->running = CreateEventW(nullptr, TRUE, FALSE, nullptr);
		shared_->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
		shared_->finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
		if (shared_->patcher && shared_->running && shared_->done && shared_->finished) {
			thread_ = CreateThread(nullptr, 0, &watch, shared_, 0, &id_);
		}
		if (thread_) {
			SetThreadPriority(thread_, THREAD_PRIORITY_TIME_CRITICAL);
			WaitForSingleObject(shared_->running, kWaitForIt);
		}
	}

	HoldWatch::~HoldWatch()
	{
		stop();
		if (thread_) {
			CloseHandle(thread_);
		}
		// A watch held by another suspender for good still reads what it shares.
		if (thread_ && !finished_) {
			return;
		}
		for (const auto handle : { shared_->patcher, shared_->running, shared_->done, shared_->finished }) {
			if (handle) {
				CloseHandle(handle);
			}
		}
		delete shared_;
	}

	void HoldWatch::stop()
	{
		if (thread_ && !finished_) {
			SetEvent(shared_->done);
			finished_ = WaitForSingleObject(shared_->finished, kWaitForIt) == WAIT_OBJECT_0;
		}
	}

	int HoldWatch::let_go_after() const
	{
		return shared_->let_go_after.load();
	}

	// Looks at the patching thread's suspend count by suspending it for a moment.
	DWORD WINAPI HoldWatch::watch(void* shared)
	{
		auto& watch = *static_cast<Shared*>(shared);
		SetEvent(watch.running);
		int held = 0;
		for (auto wait = kFirstLook; WaitForSingleObject(watch.done, wait) == WAIT_TIMEOUT; wait = kLook) {
			const auto previous = SuspendThread(watch.patcher);
			if (previous == static_cast<DWORD>(-1)) {
				break;
			}
			ResumeThread(watch.patcher);
			held = previous ? held + 1 : 0;
			if (held == kLooksHeld) {
				ResumeThread(watch.patcher);
				watch.let_go_after.store(std::max(watch.let_go_after.load(), static_cast<int>(held * kLook)));
				held = 0;
			}
		}
		// The last it touches: from here the patching thread may give everything back.
		SetEvent(watch.finished);
		return 0;
	}
}
