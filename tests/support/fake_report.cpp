#include "tests/support/fake_report.h"

#include "support/report.h"

void report_and_terminate(std::string_view message, const std::source_location&)
{
	throw FatalReport { std::string { message } };
}
