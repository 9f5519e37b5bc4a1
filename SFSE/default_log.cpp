#include "SFSE/default_log.h"

#include "SFSE/plugin_version_data.h"
#include "support/debugger_sink.h"
#include "support/documents.h"
#include "support/log.h"
#include "support/log_file.h"
#include "support/own_module.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string_view>

namespace SFSE::log
{
	namespace
	{
		std::string_view plugin_name()
		{
			const auto record = static_cast<const PluginVersionData*>(own_export("SFSEPlugin_Version"));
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
		try {
			const auto folder = log_directory();
			if (!folder) {
				return;
			}
			const auto file = log_file(*folder, plugin_name());
			auto logger = std::make_shared<spdlog::logger>("Global",
			    spdlog::sinks_init_list {
			        std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.native(), true), make_debugger_sink() });
			logger->set_level(spdlog::level::info);
			logger->flush_on(spdlog::level::info);
			spdlog::set_default_logger(std::move(logger));
			spdlog::set_pattern("[%T.%e] [%=5t] [%L] %v", spdlog::pattern_time_type::local);
		} catch (const std::exception& failure) {
			// Without its file the plugin goes on with the logger it had, which says why.
			vlog::error("{}", failure.what());
		}
	}
}
