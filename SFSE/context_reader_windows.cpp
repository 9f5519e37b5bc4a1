/*
 * Reads the instruction pointers of a batch of threads on a helper thread, so a query that hangs
 * cannot hang the caller. read fills the shared batch and signals asked; run works through it,
 * counts its progress in done and signals answered. If progress stalls, read gives up and marks
 * the helper away, and ready accepts it again only once its late answer has arrived.
 */
#include "SFSE/context_reader_windows.h"

#include <algorithm>

namespace SFSE
{
	namespace
	{
		// A held thread's context comes in well under a millisecond; under load in a few.
		constexpr DWORD kAnswerWait = 200;  // ms

		ContextReader::Place where(HANDLE thread)
		{
			CONTEXT context {};
			// The control group is enough, as it includes Rip.
			context.ContextFlags = CONTEXT_CONTROL;
			if (!GetThreadContext(thread, &context)) {
				return {};
			}
			return { true, context.Rip };
		}
	}

	ContextReader::ContextReader()
	{
		helper_.start(&run);
		// It does the patching thread's work while that one waits, so it runs as high.
		if (helper_.started()) {
			SetThreadPriority(helper_.handle(), THREAD_PRIORITY_TIME_CRITICAL);
		}
	}

	// A reader still inside a read finishes it first.
	ContextReader::~ContextReader()
	{
		if (helper_.started()) {
			// Set before the event, so the helper sees it as soon as it wakes.
			helper_.shared().stopping = true;
			SetEvent(helper_.shared().asked.get());
			// A helper stuck in a read might never finish, so it is not waited for; HelperThread
			// then leaves the shared state allocated.
			if (!away_) {
				helper_.wait_until_finished();
			}
		}
	}

	void ContextReader::reserve(std::size_t threads)
	{
		auto& shared = helper_.shared();
		// Resizing during an unfinished read would move the vectors away under the helper.
		if (!away_ && shared.threads.size() < threads) {
			shared.threads.resize(threads);
			shared.places.resize(threads);
		}
	}

	bool ContextReader::ready()
	{
		if (helper_.started() && away_) {
			// This consumes the late answer, since the event resets itself; left signalled, it
			// would pass for the answer to the next read.
			away_ = !signalled(helper_.shared().answered.get(), 0);
		}
		return helper_.started() && !away_;
	}

	std::size_t ContextReader::read(std::span<const HANDLE> threads, std::span<Place> places)
	{
		auto& shared = helper_.shared();
		const auto count = std::min({ threads.size(), places.size(), shared.threads.size() });
		std::ranges::copy(threads.first(count), shared.threads.begin());
		shared.count = count;
		shared.done.store(0);
		shared.given_up.store(false);
		SetEvent(shared.asked.get());
		std::size_t seen = 0;
		while (!signalled(shared.answered.get(), kAnswerWait)) {
			const auto done = shared.done.load();
			// Each timeout compares progress with the last look: going from 0 to 3 earns another
			// wait, while still being at 3 ends the read with 3 places.
			if (done == seen) {
				shared.given_up.store(true);
				away_ = true;
				std::copy_n(shared.places.begin(), done, places.begin());
				return done;
			}
			seen = done;
		}
		std::copy_n(shared.places.begin(), count, places.begin());
		return count;
	}

	void ContextReader::run(Shared& reader)
	{
		while (signalled(reader.asked.get(), INFINITE) && !reader.stopping) {
			for (std::size_t i = 0; i < reader.count && !reader.given_up.load(); ++i) {
				reader.places[i] = where(reader.threads[i]);
				// Counted only after the place is written, so the owner can copy the first done
				// entries while the helper is stuck on the next.
				reader.done.store(i + 1);
			}
			// Sent even after the owner gave up, because ready waits for it.
			SetEvent(reader.answered.get());
		}
	}
}
