#pragma once
// The game's other threads as the plugin's hold meets them: idle ones, one that
// keeps starting short-lived threads, one whose access list denies the hold's
// rights, one that suspends the others in a loop; and a watch over the hold
// through the plugin's import table.
#include <windows.h>

namespace threads
{
	// Each waits until stop.
	void start_idle(int count);
	void start_spawner();
	// Nobody may open it; only its creator's handle reaches it.
	void start_denied();
	void start_suspender();
	// A thread that ends, and one that starts, when the plugin first suspends a thread.
	void change_at_hold();
	// When the plugin first suspends a thread, a thread of the stand-in suspends the
	// plugin's thread (the calling one) and never resumes it: two suspenders caught in each other.
	void catch_patcher_at_hold();

	// A thread whose context the plugin's GetThreadContext waits for until stop, as Wine's
	// does for a thread that was made but not started yet: one that never runs until then,
	// or one that has run.
	void start_unanswered(bool started);

	// Points the plugin's imports of FlushInstructionCache (and, if asked, GetThreadContext
	// at a function that fails) at the stand-in, which records every flush and the threads
	// of its own that were not held when it came.
	void watch_hold(HMODULE plugin, bool failing_context);
	// Writes what the watch saw, and which of the stand-in's threads are still held.
	void note_hold();

	void stop();
}
