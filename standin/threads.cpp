/*
 * Starts threads that run beside the main one and ends them together through one event. Threads
 * made by start are kept in an array, which the suspending thread walks and stop waits on. The
 * suspended caller works in rounds: suspend_a_caller lets it finish one, resume_the_caller lets it
 * run another, and its results are counted by outcome.
 */
#include "standin/threads.h"

#include "standin/game.h"
#include "standin/transcript.h"

#include <atomic>

namespace threads
{
	namespace
	{
		constexpr int kMostThreads = 4096;
		HANDLE own[kMostThreads];
		DWORD own_ids[kMostThreads];
		std::atomic<int> own_count { 0 };

		// Manual-reset, so one SetEvent releases every waiter and later checks see it too.
		const HANDLE stopping = CreateEventW(nullptr, TRUE, FALSE, nullptr);

		void keep(HANDLE thread)
		{
			// The slot is filled before the count is raised, because the suspending thread may be
			// reading the array meanwhile.
			const auto slot = own_count.load();
			if (slot < kMostThreads) {
				own[slot] = thread;
				own_ids[slot] = GetThreadId(thread);
				own_count.store(slot + 1);
			}
		}

		HANDLE start(LPTHREAD_START_ROUTINE routine, void* argument = nullptr)
		{
			const auto thread = CreateThread(nullptr, 0, routine, argument, 0, nullptr);
			keep(thread);
			return thread;
		}

		DWORD WINAPI wait_for(void* event)
		{
			WaitForSingleObject(event, INFINITE);
			return 0;
		}

		DWORD WINAPI spawn(void*)
		{
			while (WaitForSingleObject(stopping, 0) == WAIT_TIMEOUT) {
				if (const auto thread = CreateThread(
				        nullptr, 0, [](void*) -> DWORD { return 0; }, nullptr, 0, nullptr)) {
					CloseHandle(thread);
				}
			}
			return 0;
		}

		HANDLE main_thread = nullptr;

		void freeze_once(HANDLE thread)
		{
			if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
				CONTEXT context {};
				context.ContextFlags = CONTEXT_CONTROL;
				// SuspendThread may return before the thread has really stopped; asking for its
				// context waits until it has.
				GetThreadContext(thread, &context);
				ResumeThread(thread);
			}
		}

		// Freezes each of the others in turn, the main thread among them, as a mod that samples threads would.
		DWORD WINAPI suspend_others(void*)
		{
			while (WaitForSingleObject(stopping, 0) == WAIT_TIMEOUT) {
				freeze_once(main_thread);
				for (int i = 0; i < own_count.load(); ++i) {
					// Suspending itself would leave this loop with no one to resume it.
					if (own_ids[i] != GetCurrentThreadId()) {
						freeze_once(own[i]);
					}
				}
			}
			return 0;
		}

		// The thread kept suspended across message 0, and what its calls got. It is
		// suspended while it waits for its next round, holding no lock: a thread held
		// inside the heap would stop the stand-in's own main thread as well.
		HANDLE suspended = nullptr;
		// Auto-reset, as is round_done, so each signal lets exactly one wait through and stands
		// for one round.
		const HANDLE next_round = CreateEventW(nullptr, FALSE, FALSE, nullptr);
		const HANDLE round_done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
		std::atomic<int> suspended_outcomes[3];

		DWORD WINAPI call_sites_each_round(void*)
		{
			const HANDLE events[] = { stopping, next_round };
			// Index 1 is next_round. If both are signalled the lower index is reported, so
			// stopping wins and the thread ends.
			while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
				for (int n = 1; n <= game::kSites; ++n) {
					++suspended_outcomes[static_cast<int>(game::call_site(n))];
				}
				SetEvent(round_done);
			}
			return 0;
		}

		void one_round()
		{
			SetEvent(next_round);
			WaitForSingleObject(round_done, INFINITE);
		}
	}

	void start_idle(int count)
	{
		for (int i = 0; i < count; ++i) {
			start(wait_for, stopping);
		}
	}

	void start_spawner()
	{
		transcript::note("spawner thread {}", GetThreadId(start(spawn)));
	}

	void start_suspender()
	{
		// GetCurrentThread gives a pseudo-handle that means whichever thread uses it, so a real
		// one is needed for the other thread. Call this from the thread to be frozen.
		DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0, FALSE,
		    DUPLICATE_SAME_ACCESS);
		transcript::note("suspender thread {}", GetThreadId(start(suspend_others)));
	}

	void suspend_a_caller()
	{
		suspended = start(call_sites_each_round);
		one_round();
		SuspendThread(suspended);
		transcript::note("suspended thread {}: suspended", GetThreadId(suspended));
	}

	void resume_the_caller()
	{
		// The return value is the count before this call. If still suspended, it returns 1 and the
		// count becomes 2, which the two resumes bring to 0; if already running, it returns 0 and
		// the first resume is enough.
		const auto count = SuspendThread(suspended);
		ResumeThread(suspended);
		transcript::note("suspended thread: {} after message 0", count >= 1 ? "still suspended" : "running");
		ResumeThread(suspended);
		one_round();
	}

	void stop()
	{
		SetEvent(stopping);
		// A caller still suspended would never see the event, so resume_the_caller has to come
		// first.
		for (int i = 0; i < own_count.load(); ++i) {
			WaitForSingleObject(own[i], INFINITE);
			CloseHandle(own[i]);
		}
		own_count.store(0);
	}

	void note_the_callers_calls()
	{
		if (suspended) {
			transcript::note("suspended thread's calls: original={} redirected={} wrong={}",
			    suspended_outcomes[0].load(), suspended_outcomes[1].load(), suspended_outcomes[2].load());
		}
	}
}
