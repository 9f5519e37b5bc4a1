#include "SFSE/thread_hold_windows.h"

#include <winternl.h>

#include <algorithm>

namespace SFSE
{
	namespace
	{
		// A walk that still finds new threads after this many is taken as never ending.
		constexpr int kMaxWalks = 16;
		constexpr int kTriesToLeaveTheCalls = 50;
		constexpr LONG kNoMoreEntries = static_cast<LONG>(0x8000001A);
		constexpr SYSTEM_INFORMATION_CLASS kProcessList = SystemProcessInformation;
		constexpr ACCESS_MASK kRights =
		    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_LIMITED_INFORMATION | SYNCHRONIZE;

		using NextThread = LONG(WINAPI*)(HANDLE, HANDLE, ACCESS_MASK, ULONG, ULONG, PHANDLE);
		using QuerySystem = LONG(WINAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);

		template <class Function>
		Function ntdll(const char* name)
		{
			return reinterpret_cast<Function>(
			    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
		}

		const NextThread next_thread = ntdll<NextThread>("NtGetNextThread");
		const QuerySystem query_system = ntdll<QuerySystem>("NtQuerySystemInformation");

		bool ended(HANDLE thread)
		{
			return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
		}

		bool never_ran(HANDLE thread)
		{
			if (ULONG64 cycles = 0; QueryThreadCycleTime(thread, &cycles)) {
				return cycles == 0;
			}
			FILETIME created, exited, kernel, user;
			return GetThreadTimes(thread, &created, &exited, &kernel, &user) &&
			       !(kernel.dwLowDateTime | kernel.dwHighDateTime | user.dwLowDateTime | user.dwHighDateTime);
		}
	}

	Error ThreadHold::Failure::error() const
	{
		return step ? system_refusal(step, code, site) : fail("no room was set aside", site);
	}

	ThreadHold::ThreadHold(std::span<const TrampolineMemory::SiteCall> calls) : calls_(calls)
	{
		// The helpers start side by side: each start costs milliseconds under Wine.
		watch_.wait_until_running();
		for (auto& reader : readers_) {
			reader.wait_until_running();
		}
		walk();
		// Room for as many threads again as were listed, and then some, for those that start meanwhile.
		const auto room = 2 * threads_.size() + 64;
		threads_.reserve(room);
		troubles_.reserve(room);
		unplaced_.resize(room);
		unplaced_handles_.resize(room);
		places_.resize(room);
		for (auto& reader : readers_) {
			reader.reserve(room);
		}
	}

	ThreadHold::~ThreadHold()
	{
		for (const auto& thread : threads_) {
			CloseHandle(thread.handle);
		}
	}

	void ThreadHold::hold()
	{
		// Held threads no longer compete for the processor, the ones not held yet still do.
		priority_ = GetThreadPriority(GetCurrentThread());
		SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
		holding_ = true;
		// Everyone is asked to stop before any is waited for.
		for (auto& thread : threads_) {
			suspend(thread);
		}
		walks_ = 1;
		for (;;) {
			place_new();
			// Every thread found so far stands still, so a walk that finds none new is the last.
			if (walks_ == kMaxWalks) {
				bounded_ = true;
				return;
			}
			++walks_;
			if (!walk()) {
				return;
			}
		}
	}

	std::uint32_t ThreadHold::thread_inside(std::size_t call) const
	{
		const auto found = std::ranges::find_if(threads_,
		    [&](const Held& thread) { return thread.suspended && thread.inside == static_cast<std::int32_t>(call); });
		return found == threads_.end() ? 0 : found->id;
	}

	void ThreadHold::release()
	{
		for (auto& thread : threads_) {
			if (thread.suspended) {
				ResumeThread(thread.handle);
				thread.suspended = false;
			}
		}
		holding_ = false;
		watch_.stop();
		SetThreadPriority(GetCurrentThread(), priority_);
	}

	void ThreadHold::report(TrampolineMemory::CallsWrite& write) const
	{
		if (listing_trouble_) {
			write.listing_trouble = listing_trouble_->error();
		}
		for (const auto& trouble : troubles_) {
			write.troubles.push_back({ trouble.thread, trouble.why.error() });
		}
		write.stopped_after_walks = bounded_ ? walks_ : 0;
		write.let_go_after = watch_.let_go_after();
	}

	// Takes every thread not yet taken; true if it took any. The system adds each new
	// thread at the end of the process's list, so a walk starts from the last one held.
	bool ThreadHold::walk()
	{
		if (!next_thread) {
			return walk_system_list();
		}
		bool took = false;
		const auto last = std::ranges::find_if(threads_.rbegin(), threads_.rend(), &Held::suspended);
		HANDLE current = last == threads_.rend() ? nullptr : last->handle;
		bool current_taken = current != nullptr;
		for (;;) {
			HANDLE next = nullptr;
			const auto status = next_thread(GetCurrentProcess(), current, kRights, 0, 0, &next);
			if (current && !current_taken) {
				CloseHandle(current);
			}
			if (status == kNoMoreEntries) {
				return took;
			}
			if (status != 0) {
				// A thread this walk cannot open ends it; the system's list goes on past it.
				return walk_system_list() || took;
			}
			current = next;
			const auto id = GetThreadId(next);
			current_taken = !own(id) && !known(id) && take(next, id);
			took = took || current_taken;
		}
	}

	bool ThreadHold::walk_system_list()
	{
		if (!query_system) {
			listing_trouble_ = Failure { "NtQuerySystemInformation", ERROR_PROC_NOT_FOUND };
			return false;
		}
		if (!holding_ && system_list_.empty()) {
			ULONG needed = 0;
			query_system(kProcessList, nullptr, 0, &needed);
			// The list grows by the time it is asked for again.
			system_list_.resize(2 * static_cast<std::size_t>(needed) + 0x10000);
		}
		ULONG length = 0;
		const auto status =
		    query_system(kProcessList, system_list_.data(), static_cast<ULONG>(system_list_.size()), &length);
		if (status != 0) {
			listing_trouble_ = Failure { "NtQuerySystemInformation", static_cast<DWORD>(status) };
			return false;
		}
		const auto this_process = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentProcessId()));
		bool took = false;
		for (auto at = system_list_.data();;) {
			const auto process = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(at);
			if (process->UniqueProcessId == this_process) {
				const auto threads = reinterpret_cast<const SYSTEM_THREAD_INFORMATION*>(process + 1);
				for (ULONG t = 0; t < process->NumberOfThreads; ++t) {
					const auto id = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(threads[t].ClientId.UniqueThread));
					if (own(id) || known(id)) {
						continue;
					}
					if (const auto handle = OpenThread(kRights, FALSE, id)) {
						if (!take(handle, id)) {
							CloseHandle(handle);
						} else {
							took = true;
						}
					} else if (GetLastError() != ERROR_INVALID_PARAMETER) {  // that one has ended
						note_trouble(id, "OpenThread", GetLastError());
					}
				}
				return took;
			}
			if (!process->NextEntryOffset) {
				return took;
			}
			at += process->NextEntryOffset;
		}
	}

	bool ThreadHold::own(DWORD id) const
	{
		return id == GetCurrentThreadId() || id == watch_.thread_id() ||
		       std::ranges::any_of(readers_, [&](const auto& reader) { return reader.thread_id() == id; });
	}

	bool ThreadHold::known(DWORD id)
	{
		// Walks meet the threads in the order they were taken, so the next one is usually the one.
		if (cursor_ < threads_.size() && threads_[cursor_].id == id) {
			++cursor_;
			return true;
		}
		for (std::size_t i = 0; i < threads_.size(); ++i) {
			if (threads_[i].id == id) {
				cursor_ = i + 1;
				return true;
			}
		}
		return std::ranges::any_of(troubles_, [&](const auto& trouble) { return trouble.thread == id; });
	}

	bool ThreadHold::take(HANDLE handle, DWORD id)
	{
		if (holding_ && threads_.size() == threads_.capacity()) {
			note_trouble(id, nullptr, 0);
			return false;
		}
		threads_.push_back({ handle, id, false, false, -1 });
		if (holding_) {
			suspend(threads_.back());
		}
		return true;
	}

	void ThreadHold::suspend(Held& thread)
	{
		if (SuspendThread(thread.handle) != static_cast<DWORD>(-1)) {
			thread.suspended = true;
		} else if (const auto error = GetLastError(); !ended(thread.handle)) {
			note_trouble(thread.id, "SuspendThread", error);
		}
		thread.placed = !thread.suspended;
	}

	// Waits until every thread taken since the last look has stopped, all in one read.
	void ThreadHold::place_new()
	{
		std::size_t count = 0;
		for (std::size_t i = 0; i < threads_.size(); ++i) {
			if (!threads_[i].placed) {
				threads_[i].placed = true;
				unplaced_[count] = i;
				unplaced_handles_[count] = threads_[i].handle;
				++count;
			}
		}
		for (std::size_t from = 0; from < count;) {
			const auto came = read(std::span { unplaced_handles_ }.subspan(from, count - from),
			    std::span { places_ }.subspan(from, count - from));
			for (const auto last = from + came; from < last; ++from) {
				place(threads_[unplaced_[from]], places_[from]);
			}
			if (from < count) {
				place_unanswered(threads_[unplaced_[from++]]);
			}
		}
	}

	// Lets a thread that stands inside a call run on until it has left it.
	void ThreadHold::place(Held& thread, ContextReader::Place where)
	{
		for (int tries = 1;; ++tries) {
			thread.inside = call_at(where);
			// A held thread whose place cannot be read stays held: no code runs into a call's middle.
			if (thread.inside < 0 || tries == kTriesToLeaveTheCalls) {
				return;
			}
			ResumeThread(thread.handle);
			Sleep(1);
			if (SuspendThread(thread.handle) == static_cast<DWORD>(-1)) {
				thread.suspended = false;
				thread.inside = -1;
				if (const auto error = GetLastError(); !ended(thread.handle)) {
					note_trouble(thread.id, "SuspendThread", error);
				}
				return;
			}
			if (!read(std::span { &thread.handle, 1 }, std::span { &where, 1 })) {
				place_unanswered(thread);
				return;
			}
		}
	}

	// One whose place did not come is held all the same, but only one that has never run
	// is sure to be outside every call.
	void ThreadHold::place_unanswered(Held& thread)
	{
		thread.inside = -1;
		if (!never_ran(thread.handle)) {
			note_trouble(thread.id, "GetThreadContext", WAIT_TIMEOUT);
		}
	}

	// Reads with the first reader that is not inside an earlier read; none is read when all are.
	std::size_t ThreadHold::read(std::span<const HANDLE> threads, std::span<ContextReader::Place> places)
	{
		for (auto& reader : readers_) {
			if (reader.ready()) {
				return reader.read(threads, places);
			}
		}
		return 0;
	}

	// The call a held thread stands inside of, or -1.
	std::int32_t ThreadHold::call_at(ContextReader::Place place) const
	{
		if (place.known) {
			for (std::size_t i = 0; i < calls_.size(); ++i) {
				if (inside_call(place.instruction, calls_[i].site)) {
					return static_cast<std::int32_t>(i);
				}
			}
		}
		return -1;
	}

	void ThreadHold::note_trouble(DWORD id, const char* step, DWORD error, const std::source_location& site)
	{
		if (troubles_.size() < troubles_.capacity() || !holding_) {
			troubles_.push_back({ id, { step, error, site } });
		} else if (!listing_trouble_) {
			// More troubled threads than room to name them.
			listing_trouble_ = Failure { "ThreadHold", ERROR_NOT_ENOUGH_MEMORY };
		}
	}
}
