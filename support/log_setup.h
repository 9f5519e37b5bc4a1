#pragma once
// The plugin's final setup of the log file; the host binding's first one is in
// SFSE/default_log.h. Both build on support/file_logger.h. The statements that
// write to the log are in support/log.h.
#include <string_view>

namespace DKUtil::Logger
{
	// The plugin's final log, "global log": Vantrel.log in the host's log folder,
	// truncated at every start and flushed after every message.
	void Init(std::string_view name, std::string_view version) noexcept;
}
