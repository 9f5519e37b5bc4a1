/*
 * Joins the file sink and the further sinks in one logger and makes it the default only as the
 * last step, once it is fully configured.
 */
#include "support/file_logger.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <memory>

void install_file_logger(const std::filesystem::path& file, const FileLogger& logger)
{
	// True truncates the file; the _mt sink locks, so several threads may log.
	std::vector<spdlog::sink_ptr> sinks { std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.native(), true) };
	sinks.insert(sinks.end(), logger.further_sinks.begin(), logger.further_sinks.end());
	auto made = std::make_shared<spdlog::logger>(logger.name, sinks.begin(), sinks.end());
	made->set_pattern(logger.pattern);
	made->set_level(spdlog::level::info);
	made->flush_on(logger.flush_level);
	spdlog::set_default_logger(std::move(made));
}
