#pragma once
// The inspector's name for the plugin's fatal report, which the tool's reading
// code throws rather than ending the process.
#include "support/throwing_report.h"

namespace inspect
{
	using PluginReport = FatalReport;
}
