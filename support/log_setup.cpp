#include "support/log_setup.h"

#include "support/documents.h"
#include "support/file_logger.h"
#include "support/log.h"
#include "support/log_file.h"
#include "support/path_query.h"
#include "support/same_folder.h"
#include "support/text.h"

#include <spdlog/spdlog.h>

#include <optional>
#include <string>
#include <system_error>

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

		// A start that could not write its log in Documents left it below the install
		// folder, where it stays; this log, the newer one, names it. It is only looked at.
		void name_older_log(const std::filesystem::path& documents_folder, std::string_view name)
		{
			const auto older = log_file(log_folder({}), name);
			const auto exists = path_exists(older);
			if (!exists || !*exists) {
				return;
			}
			// With Documents in the install folder both places are one.
			const auto same = same_folder(log_folder(documents_folder), older.parent_path());
			if (same && *same) {
				return;
			}
			std::error_code error;
			const auto full = std::filesystem::absolute(older, error);
			vlog::info("{} is an older start's log, from a start that could not write it here; this log is the "
			           "current one",
			    wide_to_utf8((error ? older : full).native()).value_or(std::string {}));
		}
	}

	void Init(std::string_view name, std::string_view version) noexcept
	{
		std::optional<std::string> refused;
		std::optional<std::filesystem::path> documents;
		bool in_documents = false;
		try {
			documents = documents_folder();
			if (documents) {
				try {
					start(log_file(log_folder(*documents), name));
					in_documents = true;
				} catch (const spdlog::spdlog_ex& failure) {
					refused = failure.what();
				}
			}
			if (!in_documents) {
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
		if (in_documents) {
			try {
				name_older_log(*documents, name);
			} catch (const std::exception&) {
				// The plugin's work never depends on the log.
			}
		}
	}
}
