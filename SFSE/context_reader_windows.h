#pragma once
// A thread that reads other threads' contexts for the hold, so that the hold can give
// up on one: under Wine, GetThreadContext on a thread that is known but has not started
// yet (its creator held inside CreateThread) waits for good.
#include "SFSE/helper_thread_windows.h"

#include <windows.h>

#include <array>
#include <cstdint>

namespace SFSE
{
	class ContextReader
	{
	public:
		enum class Question
		{
			instruction,  // where the thread stands
			run_time,     // how long it has run: 0 if it never has
		};

		struct Answer
		{
			bool came = false;  // within the wait
			bool known = false;
			std::uint64_t value = 0;
		};

		// Returns once the reader runs, so that it needs no lock a held thread could own.
		ContextReader();
		~ContextReader();

		DWORD thread_id() const { return helper_.id(); }
		// It runs and has answered every earlier question. Allocates nothing.
		bool ready();
		// Allocates nothing; call only when ready.
		Answer ask(Question question, HANDLE thread);

	private:
		// What the reader thread uses; it outlives the reader while a question is unanswered.
		struct Shared
		{
			HANDLE asked = nullptr;
			HANDLE answered = nullptr;
			HANDLE finished = nullptr;
			bool stopping = false;
			Question question = Question::instruction;
			HANDLE thread = nullptr;
			Answer answer;

			std::array<HANDLE, 3> handles() const { return { asked, answered, finished }; }
		};

		static DWORD WINAPI read(void* shared);

		HelperThread<Shared> helper_;
		bool away_ = false;  // asked, and the answer has not come yet
	};
}
