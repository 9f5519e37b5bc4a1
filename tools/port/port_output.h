#pragma once
// The porter's findings as text for a maintainer, or as one JSON document for
// scripts, whose keys are kept as they are.
#include "tools/port/port.h"

#include <string>
#include <string_view>

namespace port
{
	// What a port whose files read came to, in one line.
	std::string verdict_text(const Port& port);

	// A line per site, the row when there is one, and the verdict last; nothing
	// when a file did not read, since that line is for the error stream.
	std::string port_text(const Port& port);
	// The verdict as main gives it: the outcome's exit code, and its line.
	std::string port_json(const Port& port, int exit_code, std::string_view verdict);
}
