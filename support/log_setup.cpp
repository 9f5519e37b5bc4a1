#include "support/log_setup.h"

#include "support/documents.h"
#include "support/file_logger.h"
#include "support/log.h"
#include "support/log_file.h"

#include <spdlog/spdlog.h>

#include <optional>
#include <string>

namespace DKUtil::Logger
{
	namespace
	{
		// Throws when the file cannot be opened, as the builder does.
		void start(const std::filesystem::path& file)
		{
			install_file_logger(file,
			    { .name = "global log", .pattern = "[%D %T][%l](%s:%#) %v", .flush_level = spdlog::level::trace });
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
