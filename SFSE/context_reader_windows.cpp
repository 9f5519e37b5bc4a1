#include "SFSE/context_reader_windows.h"

namespace SFSE
{
	namespace
	{
		// A held thread's context comes in well under a millisecond; under load in a few.
		constexpr DWORD kAnswerWait = 200;  // ms

		ContextReader::Answer run_time(HANDLE thread)
		{
			ULONG64 cycles = 0;
			if (QueryThreadCycleTime(thread, &cycles)) {
				return { true, true, cycles };
			}
			FILETIME created, exited, kernel, user;
			if (!GetThreadTimes(thread, &created, &exited, &kernel, &user)) {
				return { true, false, 0 };
			}
			const auto ticks = [](const FILETIME& time) {
				return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
			};
			return { true, true, ticks(kernel) + ticks(user) };
		}

		ContextReader::Answer instruction(HANDLE thread)
		{
			CONTEXT context {};
			context.ContextFlags = CONTEXT_CONTROL;
			if (!GetThreadContext(thread, &context)) {
				return { true, false, 0 };
			}
			return { true, true, context.Rip };
		}
	}

	ContextReader::ContextReader()
	{
		auto& shared = helper_.shared();
		shared.asked = CreateEventW(nullptr, FALSE, FALSE, nullptr);
		shared.answered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
		shared.finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
		helper_.start(&read);
		// Its first answer says that it runs.
		away_ = !helper_.started() || !helper_.signalled(shared.answered);
	}

	// A reader still waiting for an answer writes it when it comes.
	ContextReader::~ContextReader()
	{
		if (helper_.started()) {
			helper_.shared().stopping = true;
			SetEvent(helper_.shared().asked);
			if (!away_) {
				helper_.wait_until_finished();
			}
		}
	}

	bool ContextReader::ready()
	{
		if (helper_.started() && away_) {
			away_ = !helper_.signalled(helper_.shared().answered, 0);
		}
		return helper_.started() && !away_;
	}

	ContextReader::Answer ContextReader::ask(Question question, HANDLE thread)
	{
		auto& shared = helper_.shared();
		shared.question = question;
		shared.thread = thread;
		SetEvent(shared.asked);
		if (!helper_.signalled(shared.answered, kAnswerWait)) {
			away_ = true;
			return {};
		}
		return shared.answer;
	}

	DWORD WINAPI ContextReader::read(void* shared)
	{
		auto& reader = *static_cast<Shared*>(shared);
		SetEvent(reader.answered);
		while (WaitForSingleObject(reader.asked, INFINITE) == WAIT_OBJECT_0 && !reader.stopping) {
			reader.answer =
			    reader.question == Question::instruction ? instruction(reader.thread) : run_time(reader.thread);
			SetEvent(reader.answered);
		}
		// The last it touches: from here its owner may give everything back.
		SetEvent(reader.finished);
		return 0;
	}
}
