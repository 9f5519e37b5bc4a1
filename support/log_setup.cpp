#include "support/log_setup.h"

#include "SFSE/plugin_version_data.h"
#include "support/debugger_sink.h"
#include "support/documents.h"
#include "support/game_paths.h"
#include "support/log.h"
#include "support/own_module.h"

#include <fmt/format.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

namespace
{
	// The log folder below the Documents folder, or, below an empty base, the same
	// folders relative to the current directory, which is the install folder.
	std::filesystem::path log_folder(const std::filesystem::path& base)
	{
		return base / game_paths::kLogFolder;
	}

	// Both setups name the file alike, so they arrive at the same one.
	std::filesystem::path log_file(const std::filesystem::path& folder, std::string_view name)
	{
		return folder / fmt::format("{}.log", name);
	}
}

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

namespace DKUtil::Logger
{
	namespace
	{
		// Throws when the file cannot be opened; the default logger then stays as it was.
		void start(const std::filesystem::path& file)
		{
			auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.native(), true);
			sink->set_pattern("[%D %T][%l](%s:%#) %v");
			auto logger = std::make_shared<spdlog::logger>("global log", std::move(sink));
			logger->set_level(spdlog::level::info);
			logger->flush_on(spdlog::level::trace);
			spdlog::set_default_logger(std::move(logger));
		}
	}

	void Init(std::string_view name, std::string_view version) noexcept
	{
		std::optional<std::string> refused;
		try {
			bool started = false;
			if (const auto documents = documents_folder()) {
				try {
					start(log_file(log_folder(*documents), name));
					started = true;
				} catch (const spdlog::spdlog_ex& failure) {
					refused = failure.what();
				}
			}
			if (!started) {
				// The place of the log without a Documents folder, or when the file there cannot be opened.
				start(log_file(log_folder({}), name));
			}
		} catch (const std::exception& failure) {
			// Without its file the plugin goes on with the logger it had, which says why.
			if (refused) {
				vlog::error("{}", *refused);
			}
			vlog::error("{}", failure.what());
			return;
		}
		vlog::info("Logger init - {} {}", "Starfield", version);
		if (refused) {
			vlog::warn("{}; the log is below the install folder instead", *refused);
		}
	}
}
