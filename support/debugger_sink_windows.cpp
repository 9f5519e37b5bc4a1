/*
 * Checks for a debugger at each message rather than once, so attaching or detaching one mid-run
 * takes effect with the next message.
 */
#include "support/debugger_sink.h"

#include <spdlog/sinks/msvc_sink.h>
#include <windows.h>

#include <mutex>

namespace
{
	class DebuggerSink final : public spdlog::sinks::msvc_sink<std::mutex>
	{
	protected:
		void sink_it_(const spdlog::details::log_msg& message) override
		{
			if (IsDebuggerPresent()) {
				msvc_sink::sink_it_(message);
			}
		}
	};
}

std::shared_ptr<spdlog::sinks::sink> make_debugger_sink()
{
	return std::make_shared<DebuggerSink>();
}
