#pragma once
// The game's other threads while the plugin patches: idle ones, one that keeps
// starting short-lived threads, one that suspends the others in a loop, and one
// that another program keeps suspended across message 0.
#include <windows.h>

namespace threads
{
	// Each waits until stop.
	void start_idle(int count);
	void start_spawner();
	void start_suspender();

	// A thread that calls every site once a round, suspended after its first round.
	void suspend_a_caller();
	// After message 0: whether it is still suspended; then it runs one more round.
	void resume_the_caller();

	// Stops every thread started here and waits for them.
	void stop();
	// After stop: what the suspended caller's calls got, if it was started.
	void note_the_callers_calls();
}
