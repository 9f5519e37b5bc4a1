#include "support/prompt.h"

#include "support/log.h"
#include "support/text.h"

#include <fmt/format.h>
#include <windows.h>

#include <optional>
#include <string>

namespace
{
	constexpr UINT kExitCode = 0x4641494C;  // "FAIL" read as a big-endian number
}

void report_error_prompt(std::string_view detail, const std::source_location& site)
{
	vlog::write(vlog::Level::critical, site, detail);
	std::string body;
	std::optional<std::wstring> wide;
	try {
		body = fmt::format("Error occurred at code ->\n[{}:{}]\n\nCallsite ->\n{}\n\nDetail ->\n{}\n\nContinuing "
		                   "may result in undesired behavior.\nExit game? (yes highly suggested)\n\n",
		    site.file_name(), site.line(), site.function_name(), detail);
		wide = utf8_to_wide(body);  // the settings file's text is UTF-8
	} catch (...) {
		// Without memory for the text the choice is still offered.
	}
	const auto style = MB_YESNO | MB_ICONEXCLAMATION;
	const int answer = wide ? MessageBoxW(nullptr, wide->c_str(), L"Vantrel", style)
	                        : MessageBoxA(nullptr, body.c_str(), "Vantrel", style);
	if (answer == IDYES) {
		TerminateProcess(GetCurrentProcess(), kExitCode);
	}
}
