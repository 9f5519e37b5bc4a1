#include "support/logger.h"

#include "support/documents.h"
#include "support/log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>

namespace DKUtil::Logger
{
	void Init(std::string_view name, std::string_view version) noexcept
	{
		try {
			// Without a Documents folder the path stays relative, so it resolves
			// against the install folder.
			auto file =
			    documents_folder().value_or(std::filesystem::path {}) / L"My Games\\Starfield\\SFSE\\Logs" / name;
			file += ".log";
			auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.native(), true);
			sink->set_pattern("[%D %T][%l](%s:%#) %v");
			auto logger = std::make_shared<spdlog::logger>("global log", std::move(sink));
			logger->set_level(spdlog::level::info);
			logger->flush_on(spdlog::level::trace);
			spdlog::set_default_logger(std::move(logger));
		} catch (const std::exception& failure) {
			// Without its file the plugin goes on with the logger it had, which says why.
			vlog::error("{}", failure.what());
			return;
		}
		vlog::info("Logger init - {} {}", "Starfield", version);
	}
}
