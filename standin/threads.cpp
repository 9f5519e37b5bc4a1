#include "standin/threads.h"

#include "standin/transcript.h"

#include <atomic>
#include <cstring>
#include <string>

namespace threads
{
	namespace
	{
		// The stand-in's own threads. Filled and read while the plugin holds threads, so
		// nothing here allocates: fixed arrays and atomic counts only.
		constexpr int kMostThreads = 4096;
		HANDLE own[kMostThreads];
		DWORD own_ids[kMostThreads];
		std::atomic<int> own_count { 0 };

		constexpr int kMostFlushes = 64;
		std::uintptr_t flushed_at[kMostFlushes];
		SIZE_T flushed_size[kMostFlushes];
		std::atomic<int> flush_count { 0 };
		DWORD ran_on[kMostThreads];
		std::atomic<int> ran_on_count { 0 };

		const HANDLE stopping = CreateEventW(nullptr, TRUE, FALSE, nullptr);
		const HANDLE ending = CreateEventW(nullptr, TRUE, FALSE, nullptr);
		HANDLE ending_thread = nullptr;
		std::atomic<DWORD> late_thread { 0 };
		HANDLE patcher = nullptr;
		const HANDLE catching = CreateEventW(nullptr, TRUE, FALSE, nullptr);
		const HANDLE caught = CreateEventW(nullptr, TRUE, FALSE, nullptr);

		HANDLE unstarted_thread = nullptr;
		DWORD unanswered_id = 0;

		using ContextFunction = BOOL(WINAPI*)(HANDLE, CONTEXT*);
		using FlushFunction = BOOL(WINAPI*)(HANDLE, LPCVOID, SIZE_T);
		using SuspendFunction = DWORD(WINAPI*)(HANDLE);
		FlushFunction real_flush = nullptr;
		SuspendFunction real_suspend = nullptr;
		ContextFunction real_context = nullptr;

		void keep(HANDLE thread)
		{
			const auto slot = own_count.load();
			if (slot < kMostThreads) {
				own[slot] = thread;
				own_ids[slot] = GetThreadId(thread);
				own_count.store(slot + 1);
			}
		}

		HANDLE start(LPTHREAD_START_ROUTINE routine, void* argument = nullptr, SECURITY_ATTRIBUTES* security = nullptr)
		{
			const auto thread = CreateThread(security, 0, routine, argument, 0, nullptr);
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
					if (own_ids[i] != GetCurrentThreadId()) {
						freeze_once(own[i]);
					}
				}
			}
			return 0;
		}

		// The stand-in's threads that nobody holds at this moment.
		void note_running()
		{
			for (int i = 0; i < own_count.load(); ++i) {
				const auto previous = real_suspend(own[i]);
				if (previous == static_cast<DWORD>(-1)) {
					continue;  // it has ended
				}
				ResumeThread(own[i]);
				if (previous != 0) {
					continue;
				}
				bool known = false;
				for (int r = 0; r < ran_on_count.load(); ++r) {
					known = known || ran_on[r] == own_ids[i];
				}
				if (!known && ran_on_count.load() < kMostThreads) {
					ran_on[ran_on_count.load()] = own_ids[i];
					ran_on_count.store(ran_on_count.load() + 1);
				}
			}
		}

		BOOL WINAPI recording_flush(HANDLE process, LPCVOID address, SIZE_T size)
		{
			if (const auto n = flush_count.load(); n < kMostFlushes) {
				flushed_at[n] = reinterpret_cast<std::uintptr_t>(address);
				flushed_size[n] = size;
				flush_count.store(n + 1);
			}
			note_running();
			return real_flush(process, address, size);
		}

		BOOL WINAPI failing_context(HANDLE, CONTEXT*)
		{
			SetLastError(ERROR_ACCESS_DENIED);
			return FALSE;
		}

		BOOL WINAPI unanswered_context(HANDLE thread, CONTEXT* context)
		{
			if (GetThreadId(thread) != unanswered_id) {
				return real_context(thread, context);
			}
			WaitForSingleObject(stopping, INFINITE);
			SetLastError(ERROR_INVALID_HANDLE);  // the plugin has long closed it
			return FALSE;
		}

		bool has_run(HANDLE thread)
		{
			FILETIME created {}, exited {}, kernel {}, user {};
			GetThreadTimes(thread, &created, &exited, &kernel, &user);
			return kernel.dwLowDateTime || kernel.dwHighDateTime || user.dwLowDateTime || user.dwHighDateTime;
		}

		// Runs until the system counts its run time, then waits until stop.
		DWORD WINAPI run_then_wait(void* has_run_event)
		{
			while (!has_run(GetCurrentThread())) {
			}
			SetEvent(has_run_event);
			WaitForSingleObject(stopping, INFINITE);
			return 0;
		}

		DWORD WINAPI catch_patcher(void*)
		{
			WaitForSingleObject(catching, INFINITE);
			if (WaitForSingleObject(stopping, 0) == WAIT_TIMEOUT) {
				SuspendThread(patcher);
			}
			SetEvent(caught);
			return 0;
		}

		DWORD WINAPI first_suspend(HANDLE thread)
		{
			static std::atomic<bool> first { true };
			if (first.exchange(false)) {
				if (ending_thread) {
					SetEvent(ending);
					WaitForSingleObject(ending_thread, INFINITE);
					// Started once the plugin's list is made, so only a walk after it can find it.
					late_thread.store(GetThreadId(start(wait_for, stopping)));
				}
				if (patcher) {
					SetEvent(catching);
					WaitForSingleObject(caught, INFINITE);
				}
			}
			return real_suspend(thread);
		}

		// Points the module's import of the named function at the replacement; the function it called before.
		void* replace_import(HMODULE module, const char* name, void* replacement)
		{
			const auto base = reinterpret_cast<const unsigned char*>(module);
			const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
			const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
			const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
			for (auto entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
			     entry->Name; ++entry) {
				auto names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + entry->OriginalFirstThunk);
				auto slots =
				    reinterpret_cast<IMAGE_THUNK_DATA64*>(const_cast<unsigned char*>(base) + entry->FirstThunk);
				for (; names->u1.AddressOfData; ++names, ++slots) {
					if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) {
						continue;
					}
					const auto by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
					if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), name) != 0) {
						continue;
					}
					DWORD previous = 0;
					VirtualProtect(slots, sizeof *slots, PAGE_READWRITE, &previous);
					const auto original = reinterpret_cast<void*>(slots->u1.Function);
					slots->u1.Function = reinterpret_cast<ULONGLONG>(replacement);
					VirtualProtect(slots, sizeof *slots, previous, &previous);
					return original;
				}
			}
			transcript::note("import {}: not found", name);
			return nullptr;
		}

		template <class Function>
		Function replace(HMODULE module, const char* name, Function replacement)
		{
			return reinterpret_cast<Function>(replace_import(module, name, reinterpret_cast<void*>(replacement)));
		}

		std::string ids(const DWORD* list, int count)
		{
			std::string text;
			for (int i = 0; i < count; ++i) {
				text += fmt::format("{}{}", i ? "," : "", list[i]);
			}
			return count ? text : "none";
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

	void start_denied()
	{
		SECURITY_DESCRIPTOR descriptor;
		InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
		ACL empty;
		InitializeAcl(&empty, sizeof empty, ACL_REVISION);
		SetSecurityDescriptorDacl(&descriptor, TRUE, &empty, FALSE);
		SECURITY_ATTRIBUTES security { sizeof security, &descriptor, FALSE };
		const auto thread = start(wait_for, stopping, &security);
		const auto probe = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetThreadId(thread));
		transcript::note("denied thread {}: {}", GetThreadId(thread), probe ? "opened" : "cannot be opened");
		if (probe) {
			CloseHandle(probe);
		}
	}

	void start_suspender()
	{
		DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0, FALSE,
		    DUPLICATE_SAME_ACCESS);
		transcript::note("suspender thread {}", GetThreadId(start(suspend_others)));
	}

	void change_at_hold()
	{
		ending_thread = start(wait_for, ending);
		transcript::note("ending thread {}", GetThreadId(ending_thread));
	}

	void catch_patcher_at_hold()
	{
		DuplicateHandle(
		    GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &patcher, 0, FALSE, DUPLICATE_SAME_ACCESS);
		transcript::note("catcher thread {}", GetThreadId(start(catch_patcher)));
	}

	void start_unanswered(bool started)
	{
		if (started) {
			const auto ran = CreateEventW(nullptr, TRUE, FALSE, nullptr);
			unanswered_id = GetThreadId(start(run_then_wait, ran));
			WaitForSingleObject(ran, INFINITE);
			CloseHandle(ran);
		} else {
			// Not among the stand-in's threads: it stays suspended past the messages by design.
			unstarted_thread = CreateThread(
			    nullptr, 0, [](void*) -> DWORD { return 0; }, nullptr, CREATE_SUSPENDED, &unanswered_id);
		}
		transcript::note("unanswered thread {}", unanswered_id);
	}

	void watch_hold(HMODULE plugin, bool failing)
	{
		real_suspend = &SuspendThread;
		real_context = &GetThreadContext;
		real_flush = replace(plugin, "FlushInstructionCache", &recording_flush);
		if (failing) {
			replace(plugin, "GetThreadContext", &failing_context);
		} else if (unanswered_id) {
			replace(plugin, "GetThreadContext", &unanswered_context);
		}
		if (ending_thread || patcher) {
			replace(plugin, "SuspendThread", &first_suspend);
		}
	}

	void note_hold()
	{
		for (int i = 0; i < flush_count.load(); ++i) {
			transcript::note("flush: 0x{:X} size={}", flushed_at[i], flushed_size[i]);
		}
		if (ending_thread) {
			transcript::note("late thread {}", late_thread.load());
		}
		transcript::note("ran on while flushed: {}", ids(ran_on, ran_on_count.load()));
		DWORD held[kMostThreads];
		int count = 0;
		for (int i = 0; i < own_count.load(); ++i) {
			const auto previous = SuspendThread(own[i]);
			if (previous != static_cast<DWORD>(-1)) {
				ResumeThread(own[i]);
				if (previous != 0) {
					held[count++] = own_ids[i];
				}
			}
		}
		transcript::note("held after the messages: {}", ids(held, count));
	}

	void stop()
	{
		SetEvent(stopping);
		SetEvent(ending);
		SetEvent(catching);
		if (unstarted_thread) {
			ResumeThread(unstarted_thread);
			WaitForSingleObject(unstarted_thread, INFINITE);
			CloseHandle(unstarted_thread);
		}
		for (int i = 0; i < own_count.load(); ++i) {
			WaitForSingleObject(own[i], INFINITE);
			CloseHandle(own[i]);
		}
		own_count.store(0);
	}
}
