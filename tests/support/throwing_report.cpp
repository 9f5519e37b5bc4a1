#include "tests/support/throwing_report.h"

#include "support/report.h"

#include <string>

void report_and_terminate(std::string_view message, const std::source_location&)
{
	throw FatalReport { std::string { message } };
}
