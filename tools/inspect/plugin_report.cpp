/*
 * Throws a fatal report as an exception that owns its message text.
 */
#include "tools/inspect/plugin_report.h"

#include "support/report.h"

#include <string>

void report_and_terminate(std::string_view message, const std::source_location&)
{
	throw inspect::PluginReport { std::string { message } };
}
