/*
 * Sets up the plugin's first log: finds the Documents folder, derives the log directory, names the
 * file after the plugin's exported version record and installs the logger. Failures on the way are
 * logged and leave the existing logger in place.
 */
#include "SFSE/default_log.h"

#include "SFSE/plugin_version_data.h"
#include "support/debugger_sink.h"
#include "support/documents.h"
#include "support/file_logger.h"
#include "support/log.h"
#include "support/log_file.h"
#include "support/own_module.h"

#include <string_view>

namespace SFSE::log
{
	namespace
	{
		std::string_view plugin_name()
		{
			const auto record = static_cast<const PluginVersionData*>(own_export("SFSEPlugin_Version"));
			// The view points into the record itself; without the export the name is empty.
			return record ? std::string_view { record->pluginName } : std::string_view {};
		}
	}

	std::optional<std::filesystem::path> log_directory()
	{
		const auto documents = documents_folder();
		if (!documents) {
			vlog::error("failed to get known folder path");
			return std::nullopt;
		}
		return log_folder(*documents);
	}

	void install_default_log() noexcept
	{
		// An exception leaving a noexcept function would end the process, so failures stop here.
		try {
			const auto folder = log_directory();
			// log_directory has already logged the reason.
			if (!folder) {
				return;
			}
			install_file_logger(log_file(*folder, plugin_name()), { .name = "Global",
			                                                          .pattern = "[%T.%e] [%=5t] [%L] %v",
			                                                          .flush_level = spdlog::level::info,
			                                                          .further_sinks = { make_debugger_sink() } });
		} catch (const std::exception& failure) {
			// Without its file the plugin goes on with the logger it had, which says why.
			vlog::error("{}", failure.what());
		}
	}
}
