#include "SFSE/windows_hold_watch.h"

#include <algorithm>

namespace SFSE
{
	namespace
	{
		constexpr DWORD kLook = 20;  // ms between looks
		// Another thread's own brief look at a thread takes far less than this.
		constexpr int kLooksHeld = 5;
		constexpr DWORD kWaitForTheEnd = 5000;
	}

	HoldWatch::HoldWatch()
	{
		DuplicateHandle(
		    GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &patcher_, THREAD_SUSPEND_RESUME, FALSE, 0);
		done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
		if (patcher_ && done_) {
			thread_ = CreateThread(nullptr, 0, &watch, this, 0, &id_);
		}
		if (thread_) {
			SetThreadPriority(thread_, THREAD_PRIORITY_TIME_CRITICAL);
		}
	}

	HoldWatch::~HoldWatch()
	{
		stop();
		// A watch that has not ended still uses its handles.
		if (thread_ && WaitForSingleObject(thread_, 0) != WAIT_OBJECT_0) {
			return;
		}
		for (const auto handle : { thread_, done_, patcher_ }) {
			if (handle) {
				CloseHandle(handle);
			}
		}
	}

	void HoldWatch::stop()
	{
		if (stopped_ || !thread_) {
			return;
		}
		stopped_ = true;
		SetEvent(done_);
		WaitForSingleObject(thread_, kWaitForTheEnd);
	}

	// Looks at the patching thread's suspend count by suspending it for a moment.
	DWORD WINAPI HoldWatch::watch(void* self)
	{
		auto& watch = *static_cast<HoldWatch*>(self);
		int held = 0;
		while (WaitForSingleObject(watch.done_, kLook) == WAIT_TIMEOUT) {
			const auto previous = SuspendThread(watch.patcher_);
			if (previous == static_cast<DWORD>(-1)) {
				return 0;
			}
			ResumeThread(watch.patcher_);
			held = previous ? held + 1 : 0;
			if (held == kLooksHeld) {
				ResumeThread(watch.patcher_);
				watch.let_go_after_.store(std::max(watch.let_go_after_.load(), static_cast<int>(held * kLook)));
				held = 0;
			}
		}
		return 0;
	}
}
