#include "support/log_setup.h"

#include "support/documents.h"
#include "support/log.h"
#include "support/log_file.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <optional>
#include <string>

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
