#include "standin/breakpoints.h"

#include "standin/game.h"
#include "standin/poke_code.h"
#include "standin/transcript.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

// int3; ret: a breakpoint of the stand-in's own.
extern "C" void standin_breakpoint();
asm(".text\n.globl standin_breakpoint\nstandin_breakpoint:\n\tint3\n\tret\n");

namespace breakpoints
{
	namespace
	{
		constexpr int kWindows = 2;
		// Generous: a window that does not fill within it fails the test.
		constexpr DWORD kBoundMs = 20000;

		struct Caller
		{
			int site = 0;
			bool late = false;
			DWORD id = 0;
			HANDLE thread = nullptr;
			std::atomic<bool> met { false };
			std::atomic<int> outcome { -1 };
		};
		Caller callers[kWindows * game::kSites + 1];
		std::atomic<int> caller_count { 0 };

		std::atomic<int> met { 0 };
		std::atomic<int> awaited { 0 };
		int met_in_window[kWindows] = {};
		int awaited_in_window[kWindows] = {};
		int serialisations = 0;
		const HANDLE all_met = CreateEventW(nullptr, TRUE, FALSE, nullptr);
		const HANDLE late_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);

		Caller* this_caller()
		{
			const auto id = GetCurrentThreadId();
			for (int i = 0; i < caller_count.load(); ++i) {
				if (callers[i].id == id) {
					return &callers[i];
				}
			}
			return nullptr;
		}

		// Ahead of the plugin's: counts each caller at its site's breakpoint and passes it on.
		LONG CALLBACK see_breakpoint(EXCEPTION_POINTERS* exception)
		{
			if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_BREAKPOINT) {
				return EXCEPTION_CONTINUE_SEARCH;
			}
			const auto caller = this_caller();
			if (!caller || exception->ExceptionRecord->ExceptionAddress != game::site(caller->site).call ||
			    caller->met.exchange(true)) {
				return EXCEPTION_CONTINUE_SEARCH;
			}
			if (++met == awaited.load()) {
				SetEvent(all_met);
			}
			if (caller->late) {
				WaitForSingleObject(late_release, INFINITE);
			}
			return EXCEPTION_CONTINUE_SEARCH;
		}

		DWORD WINAPI call(void* slot)
		{
			auto& caller = callers[reinterpret_cast<std::intptr_t>(slot)];
			caller.outcome = static_cast<int>(game::call_site(caller.site));
			return 0;
		}

		void start_caller(int site, bool late)
		{
			const auto slot = caller_count.load();
			auto& caller = callers[slot];
			caller.site = site;
			caller.late = late;
			// Known by its id before it can meet a breakpoint.
			caller.thread = CreateThread(nullptr, 0, call, reinterpret_cast<void*>(static_cast<std::intptr_t>(slot)),
			    CREATE_SUSPENDED, &caller.id);
			caller_count = slot + 1;
			ResumeThread(caller.thread);
		}

		const char* outcome_text(int outcome)
		{
			switch (outcome) {
			case static_cast<int>(game::Outcome::original): return "original";
			case static_cast<int>(game::Outcome::redirected): return "redirected";
			case static_cast<int>(game::Outcome::wrong): return "wrong";
			default: return "unfinished";
			}
		}

		bool at_a_site(const void* address)
		{
			for (int site = 1; site <= game::kSites; ++site) {
				if (address == game::site(site).call) {
					return true;
				}
			}
			return false;
		}

		std::atomic<int> answered { 0 };

		// As a handler that takes every breakpoint for its own: a thread at a site tries
		// the call again, any other steps over the int3.
		LONG CALLBACK answer_breakpoint(EXCEPTION_POINTERS* exception)
		{
			if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_BREAKPOINT) {
				return EXCEPTION_CONTINUE_SEARCH;
			}
			const auto at = exception->ExceptionRecord->ExceptionAddress;
			if (at_a_site(at)) {
				++answered;
				exception->ContextRecord->Rip = reinterpret_cast<DWORD64>(at);
			} else {
				exception->ContextRecord->Rip = reinterpret_cast<DWORD64>(at) + 1;
			}
			return EXCEPTION_CONTINUE_EXECUTION;
		}

		void write_first_byte(unsigned char* site, unsigned char byte)
		{
			poke_code(site, { &byte, 1 });
		}

		std::atomic<bool> own_seen { false }, site_seen { false };
		int foreign_site = 1;

		// Last in the list: what reaches it, the plugin's handler passed on.
		LONG CALLBACK foreign_breakpoint(EXCEPTION_POINTERS* exception)
		{
			if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_BREAKPOINT) {
				return EXCEPTION_CONTINUE_SEARCH;
			}
			const auto at = static_cast<unsigned char*>(exception->ExceptionRecord->ExceptionAddress);
			if (at == reinterpret_cast<unsigned char*>(standin_breakpoint)) {
				own_seen = true;
				exception->ContextRecord->Rip = reinterpret_cast<DWORD64>(at + 1);
				return EXCEPTION_CONTINUE_EXECUTION;
			}
			if (at == game::site(foreign_site).call) {
				// As a debugger does: the call's own byte back, and the thread runs it.
				site_seen = true;
				write_first_byte(at, 0xE8);
				exception->ContextRecord->Rip = reinterpret_cast<DWORD64>(at);
				return EXCEPTION_CONTINUE_EXECUTION;
			}
			return EXCEPTION_CONTINUE_SEARCH;
		}
	}

	// Nothing here writes the transcript: the plugin is inside its write.
	void meet_at_serialisation()
	{
		if (const int window = serialisations++; window < kWindows) {
			if (window == 0) {
				AddVectoredExceptionHandler(1, see_breakpoint);
			}
			met = 0;
			ResetEvent(all_met);
			awaited = game::kSites + (window == 0);
			awaited_in_window[window] = awaited;
			for (int site = 1; site <= game::kSites; ++site) {
				start_caller(site, false);
			}
			if (window == 0) {
				start_caller(1, true);
			}
			WaitForSingleObject(all_met, kBoundMs);
			met_in_window[window] = met;
		}
	}

	void note_meetings()
	{
		// The late thread goes on only once no other is in a handler: the plugin's must
		// still be there for it alone.
		for (int i = 0; i < caller_count.load(); ++i) {
			if (!callers[i].late) {
				WaitForSingleObject(callers[i].thread, kBoundMs);
			}
		}
		SetEvent(late_release);
		int redirected = 0, callers_in_windows = 0;
		for (int i = 0; i < caller_count.load(); ++i) {
			auto& caller = callers[i];
			WaitForSingleObject(caller.thread, kBoundMs);
			CloseHandle(caller.thread);
			if (caller.late) {
				transcript::note("late thread at site {}: {} the breakpoint, call {}", caller.site,
				    caller.met ? "met" : "missed", outcome_text(caller.outcome));
				continue;
			}
			++callers_in_windows;
			redirected += caller.outcome == static_cast<int>(game::Outcome::redirected);
			if (caller.outcome != static_cast<int>(game::Outcome::redirected)) {
				transcript::note("caller at site {}: call {}", caller.site, outcome_text(caller.outcome));
			}
		}
		transcript::note("serialisations: {}", serialisations);
		for (int window = 0; window < kWindows; ++window) {
			transcript::note("window {}: {} of {} threads met the breakpoint", window + 1, met_in_window[window],
			    awaited_in_window[window]);
		}
		transcript::note("window calls: {} of {} redirected", redirected, callers_in_windows);
	}

	void answer_all_first()
	{
		AddVectoredExceptionHandler(1, answer_breakpoint);
	}

	void note_answered()
	{
		transcript::note("own first handler: {} breakpoints at the sites", answered.load());
	}

	void raise_foreign(int site)
	{
		foreign_site = site;
		const auto handler = AddVectoredExceptionHandler(0, foreign_breakpoint);
		standin_breakpoint();
		transcript::note("foreign breakpoint in the stand-in: {}", own_seen ? "its own handler got it" : "lost");
		const auto at = const_cast<unsigned char*>(game::site(site).call);
		write_first_byte(at, 0xCC);
		// On a thread of its own: a handler that took the breakpoint for a write of its
		// own would keep it waiting.
		static std::atomic<int> outcome { -1 };
		const auto caller = CreateThread(
		    nullptr, 0,
		    [](void*) -> DWORD {
			    outcome = static_cast<int>(game::call_site(foreign_site));
			    return 0;
		    },
		    nullptr, 0, nullptr);
		if (WaitForSingleObject(caller, kBoundMs) == WAIT_TIMEOUT) {
			write_first_byte(at, 0xE8);  // so that the run can end
			WaitForSingleObject(caller, kBoundMs);
		}
		CloseHandle(caller);
		transcript::note("foreign breakpoint at site {}: {}, call {}", site,
		    site_seen ? "its own handler got it" : "lost", outcome_text(outcome));
		RemoveVectoredExceptionHandler(handler);
	}
}
