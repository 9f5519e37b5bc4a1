#pragma once
// The host binding's setup of the log file, the first of the two; the
// plugin's final one is in support/log_setup.h. Both build on support/file_logger.h.
#include <filesystem>
#include <optional>

namespace SFSE::log
{
	// Documents\My Games\Starfield\SFSE\Logs, or none when Documents is unavailable.
	std::optional<std::filesystem::path> log_directory();

	// The first log: "Global", to the log file and the debugger output.
	void install_default_log() noexcept;
}
