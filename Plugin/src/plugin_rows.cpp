/*
 * Copies the shared call-site table into a named section and hands it out.
 */
#include "Plugin/src/plugin_rows.h"

#include <array>

namespace
{
	[[gnu::section(VANTREL_ROWS_SECTION)]] const auto kRows = std::to_array(kCallSites);
}

CallSiteRows PluginCallSiteRows()
{
	return kRows;
}
