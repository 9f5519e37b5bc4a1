#include "support/logger.h"

#include "support/log.h"
#include "support/text.h"

#include <shlobj.h>
#include <windows.h>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>

namespace DKUtil::Logger
{
	namespace
	{
		// Without a Documents folder the path stays relative, so it resolves
		// against the install folder.
		std::filesystem::path documents_folder()
		{
			PWSTR text = nullptr;
			const HRESULT found = SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &text);
			const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> documents { text, &CoTaskMemFree };
			return found == S_OK && documents ? std::filesystem::path { documents.get() } : std::filesystem::path {};
		}
	}

	void Init(std::string_view name, std::string_view version) noexcept
	{
		try {
			auto file = documents_folder() / L"My Games\\Starfield\\SFSE\\Logs" / name;
			file += ".log";
			auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(
			    wide_to_file_text(file.native()).value_or(std::string {}), true);
			sink->set_pattern("[%D %T][%l](%s:%#) %v");
			auto logger = std::make_shared<spdlog::logger>("global log", std::move(sink));
			logger->set_level(spdlog::level::info);
			logger->flush_on(spdlog::level::trace);
			spdlog::set_default_logger(std::move(logger));
		} catch (...) {
			// Without its file the plugin goes on with the logger it had.
			return;
		}
		vlog::info("Logger init - {} {}", "Starfield", version);
	}
}
