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

	HoldWatch::HoldWatch()
	{
		auto& shared = helper_.shared();
		DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &shared.patcher,
		    THREAD_SUSPEND_RESUME, FALSE, 0);
		shared.running = CreateEventW(nullptr, TRUE, FALSE, nullptr);
		shared.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
		shared.finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
		helper_.start(&watch);
		if (helper_.started()) {
			SetThreadPriority(helper_.handle(), THREAD_PRIORITY_TIME_CRITICAL);
			helper_.signalled(shared.running);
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
			SetEvent(helper_.shared().done);
			helper_.wait_until_finished();
		}
	}

	int HoldWatch::let_go_after() const
	{
		return helper_.shared().let_go_after.load();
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
