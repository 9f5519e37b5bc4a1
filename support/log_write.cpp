/*
 * Hands log statements to whichever spdlog logger is the default at that moment, so replacing the
 * default redirects later statements. Without a default logger nothing is enabled and a write is
 * dropped.
 */
#include "support/log_write.h"

#include <spdlog/spdlog.h>

namespace vlog
{
	namespace
	{
		// to_spdlog converts by number alone, so both enums must keep the same order; trace and
		// critical pin the two ends.
		static_assert(static_cast<int>(Level::trace) == spdlog::level::trace);
		static_assert(static_cast<int>(Level::critical) == spdlog::level::critical);

		spdlog::level::level_enum to_spdlog(Level lvl)
		{
			return static_cast<spdlog::level::level_enum>(static_cast<int>(lvl));
		}
	}

	bool enabled(Level lvl) noexcept
	{
		const auto logger = spdlog::default_logger_raw();
		return logger && logger->should_log(to_spdlog(lvl));
	}

	void write(Level lvl, const std::source_location& site, std::string_view message) noexcept
	{
		try {
			if (const auto logger = spdlog::default_logger_raw()) {
				logger->log(
				    spdlog::source_loc { site.file_name(), static_cast<int>(site.line()), site.function_name() },
				    to_spdlog(lvl), message);
			}
		} catch (...) {
			// The plugin's work never depends on the log.
		}
	}
}
