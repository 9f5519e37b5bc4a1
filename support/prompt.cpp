#include "support/prompt.h"

#include "support/log.h"

#include <fmt/format.h>
#include <windows.h>

namespace
{
	constexpr UINT kExitCode = 0x4641494C;  // "FAIL" read as a big-endian number
}

void report_error_prompt(std::string_view detail, const std::source_location& site)
{
	vlog::write(vlog::level::critical, site, detail);
	std::string body;
	try {
		body = fmt::format("Error occurred at code ->\n[{}:{}]\n\nCallsite ->\n{}\n\nDetail ->\n{}\n\nContinuing "
		                   "may result in undesired behavior.\nExit game? (yes highly suggested)\n\n",
		    site.file_name(), site.line(), site.function_name(), detail);
	} catch (...) {
		// Without memory for the text the choice is still offered.
	}
	if (MessageBoxA(nullptr, body.c_str(), "Vantrel", MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
		TerminateProcess(GetCurrentProcess(), kExitCode);
	}
}
