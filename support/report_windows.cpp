/*
 * Reports a failure to the log and in a message box, either ending the process or returning to the
 * caller. Both ways write the log before the box opens, because the box blocks until it is
 * answered. The fatal box also shows the source file and line.
 */
#include "support/report.h"

#include "support/log.h"
#include "support/own_module.h"
#include "support/source_path.h"
#include "support/text.h"

#include <fmt/format.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>

namespace
{
	// For "C:\p\src\a\b.cpp" at 12 the text starts with "a/b.cpp(12): "; a failed conversion or an
	// exception gives the fixed text, so the box still appears.
	std::wstring body_text(std::string_view message, const std::source_location& site)
	{
		try {
			const auto body = fmt::format("{}({}): {}", trim_source_path(site.file_name()), site.line(), message);
			if (auto wide = utf8_to_wide(body)) {
				return *wide;
			}
		} catch (...) {
		}
		return L"<character encoding error>";
	}

	// The plugin file's current name; empty for the system's default caption.
	std::wstring caption_text() noexcept
	{
		// Building the path allocates; an exception leaving this noexcept function would end the
		// process before the box is shown.
		try {
			return std::filesystem::path(own_module_path()).filename().wstring();
		} catch (...) {
			return {};
		}
	}
}

void report_and_terminate(std::string_view message, const std::source_location& site)
{
	const auto body = body_text(message, site);
	const auto caption = caption_text();

	vlog::write(vlog::Level::critical, site, message);
	MessageBoxW(nullptr, body.c_str(), caption.empty() ? nullptr : caption.c_str(), MB_OK);

	TerminateProcess(GetCurrentProcess(), 1);
	std::_Exit(1);  // not reached: TerminateProcess does not return for the calling process
}

void report_and_continue(std::string_view message, const std::source_location& site)
{
	vlog::write(vlog::Level::err, site, message);
	// An empty message has no conversion either, so it shows the fallback text too.
	const auto body = utf8_to_wide(message).value_or(L"<character encoding error>");
	const auto caption = caption_text();
	MessageBoxW(nullptr, body.c_str(), caption.empty() ? nullptr : caption.c_str(), MB_OK);
}
