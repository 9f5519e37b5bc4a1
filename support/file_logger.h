#pragma once
// The one builder under the log's two setups: the host binding's first one
// (SFSE/default_log.h) and the plugin's final one (support/log_setup.h).
#include <spdlog/common.h>

#include <filesystem>
#include <string>
#include <vector>

struct FileLogger
{
	std::string name;
	std::string pattern;                    // for the file and every further sink
	spdlog::level::level_enum flush_level;  // messages from this level up are flushed at once
	std::vector<spdlog::sink_ptr> further_sinks {};
};

// Makes the default logger, from level info up, to the file opened anew and to
// the further sinks. Throws when the file cannot be opened; the default logger
// then stays as it was.
void install_file_logger(const std::filesystem::path& file, const FileLogger& logger);
