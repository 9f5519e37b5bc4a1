#include "SFSE/patch/breakpoint_handler_windows.h"

#include "SFSE/patch/code_store_windows.h"
#include "SFSE/patch/write_gate.h"

#include <cstdint>

namespace SFSE
{
	namespace
	{
		void pause(unsigned round) noexcept
		{
			// Spin briefly, then give the processor to threads ready on it. A write
			// lasts well under a millisecond, so a waiting thread sleeps only once it
			// has waited some milliseconds: then the writer may be kept from running by
			// waiting threads of higher priority, and a sleep lets any thread run.
			if (round < 64) {
				YieldProcessor();
			} else if (round % 4096) {
				SwitchToThread();
			} else {
				Sleep(1);
			}
		}
	}

	// Returns the thread to the site itself, as an absolute address: it runs the whole
	// call once the write is done. Never calls on the thread's behalf or pushes a
	// return address, so a shadow stack stays as the game left it.
	LONG CALLBACK breakpoint_handler(EXCEPTION_POINTERS* exception)
	{
		const auto& record = *exception->ExceptionRecord;
		if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION &&
		    record.ExceptionAddress == static_cast<const void*>(vantrel_code_store)) {
			exception->ContextRecord->Rip = reinterpret_cast<DWORD64>(vantrel_code_store_refused);
			return EXCEPTION_CONTINUE_EXECUTION;
		}
		if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
			return EXCEPTION_CONTINUE_SEARCH;
		}
		const auto site = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
		if (!write_gate::resume_at_site(site, pause, write_gate::code_byte)) {
			return EXCEPTION_CONTINUE_SEARCH;
		}
		exception->ContextRecord->Rip = site;
		return EXCEPTION_CONTINUE_EXECUTION;
	}
}
