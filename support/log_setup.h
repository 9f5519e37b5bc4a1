#pragma once
// The two setups of the log file: the first, run by the host binding, and the
// plugin's final one. The statements that write to the log are in support/log.h.
#include <filesystem>
#include <optional>
#include <string_view>

namespace SFSE::log
{
	// Documents\My Games\Starfield\SFSE\Logs, or none when Documents is unavailable.
	std::optional<std::filesystem::path> log_directory();

	// The first log: "Global", to the log file and the debugger output.
	void install_default_log() noexcept;
}

namespace DKUtil::Logger
{
	// The plugin's final log, "global log": Vantrel.log in the host's log folder,
	// truncated at every start and flushed after every message.
	void Init(std::string_view name, std::string_view version) noexcept;
}
