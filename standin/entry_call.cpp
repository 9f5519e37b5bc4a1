#include "standin/entry_call.h"

#include <windows.h>

#include <atomic>

namespace
{
	struct ResumePoint
	{
		std::uintptr_t rsp;
		std::uintptr_t rip;
	};
}

extern "C" std::uint64_t entry_call_guarded(void* entry, const void* argument, ResumePoint* point);

namespace entry_call
{
	namespace
	{
		ResumePoint resume_point {};
		std::atomic<DWORD> guarded_thread { 0 };
		std::optional<std::uint32_t> fault;
		LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;

		// Reached only when no handler in the plugin took the exception, as the real
		// host's handler around the entry is.
		LONG WINAPI last_chance(EXCEPTION_POINTERS* exception)
		{
			if (guarded_thread.load() != GetCurrentThreadId()) {
				return previous_filter ? previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
			}
			guarded_thread = 0;
			fault = exception->ExceptionRecord->ExceptionCode;
			auto& context = *exception->ContextRecord;
			context.Rsp = resume_point.rsp;
			context.Rip = resume_point.rip;
			context.EFlags &= ~0x400u;  // the direction flag, clear at every call
			return EXCEPTION_CONTINUE_EXECUTION;
		}
	}

	Outcome call(void* entry, const void* argument)
	{
		[[maybe_unused]] static const auto installed = [] {
			previous_filter = SetUnhandledExceptionFilter(last_chance);
			return true;
		}();
		fault.reset();
		guarded_thread = GetCurrentThreadId();
		const auto rax = entry_call_guarded(entry, argument, &resume_point);
		guarded_thread = 0;
		if (fault) {
			return { fault, 0 };
		}
		return { std::nullopt, static_cast<std::uint8_t>(rax) };
	}
}
