#include "SFSE/context_reader_windows.h"

#include <initializer_list>

namespace SFSE
{
	namespace
	{
		// A held thread's context comes in well under a millisecond; under load in a few.
		constexpr DWORD kAnswerWait = 200;  // ms
		constexpr DWORD kWaitForIt = 5000;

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

	ContextReader::ContextReader() : shared_(new Shared)
	{
		shared_->asked = CreateEventW(nullptr, FALSE, FALSE, nullptr);
		shared_->answered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
		shared_->finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
		if (shared_->asked && shared_->answered && shared_->finished) {
			thread_ = CreateThread(nullptr, 0, &read, shared_, 0, &id_);
		}
		// Its first answer says that it runs.
		away_ = !thread_ || WaitForSingleObject(shared_->answered, kWaitForIt) != WAIT_OBJECT_0;
	}

	ContextReader::~ContextReader()
	{
		bool finished = false;
		if (thread_) {
			shared_->stopping = true;
			SetEvent(shared_->asked);
			finished = !away_ && WaitForSingleObject(shared_->finished, kWaitForIt) == WAIT_OBJECT_0;
			CloseHandle(thread_);
		}
		// A reader still waiting for an answer writes it when it comes.
		if (thread_ && !finished) {
			return;
		}
		for (const auto handle : { shared_->asked, shared_->answered, shared_->finished }) {
			if (handle) {
				CloseHandle(handle);
			}
		}
		delete shared_;
	}

	bool ContextReader::ready()
	{
		if (thread_ && away_) {
			away_ = WaitForSingleObject(shared_->answered, 0) != WAIT_OBJECT_0;
		}
		return thread_ && !away_;
	}

	ContextReader::Answer ContextReader::ask(Question question, HANDLE thread)
	{
		shared_->question = question;
		shared_->thread = thread;
		SetEvent(shared_->asked);
		if (WaitForSingleObject(shared_->answered, kAnswerWait) != WAIT_OBJECT_0) {
			away_ = true;
			return {};
		}
		return shared_->answer;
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
