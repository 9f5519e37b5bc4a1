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
	}

	HANDLE open_this_thread()
	{
		HANDLE thread = nullptr;
		DuplicateHandle(
		    GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, THREAD_SUSPEND_RESUME, FALSE, 0);
		return thread;
	}

	HoldWatch::HoldWatch()
	{
		helper_.start(&watch);
		if (helper_.started()) {
			SetThreadPriority(helper_.handle(), THREAD_PRIORITY_TIME_CRITICAL);
		}
	}

	// A watch held by another suspender for good still reads what it shares.
	HoldWatch::~HoldWatch()
	{
		stop();
	}

	void HoldWatch::stop()
	{
		if (helper_.started() && !helper_.finished()) {
			SetEvent(helper_.shared().done.get());
			helper_.wait_until_finished();
		}
	}

	int HoldWatch::let_go_after() const
	{
		return helper_.shared().let_go_after.load();
	}

	// Looks at the patching thread's suspend count by suspending it for a moment.
	void HoldWatch::watch(Shared& watch)
	{
		const auto patcher = watch.patcher.get();
		int held = 0;
		for (auto wait = kFirstLook; WaitForSingleObject(watch.done.get(), wait) == WAIT_TIMEOUT; wait = kLook) {
			const auto previous = SuspendThread(patcher);
			if (previous == static_cast<DWORD>(-1)) {
				break;
			}
			ResumeThread(patcher);
			held = previous ? held + 1 : 0;
			if (held == kLooksHeld) {
				ResumeThread(patcher);
				watch.let_go_after.store(std::max(watch.let_go_after.load(), static_cast<int>(held * kLook)));
				held = 0;
			}
		}
	}
}
