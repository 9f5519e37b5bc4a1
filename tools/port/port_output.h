#pragma once
// The porter's findings as text for a maintainer, or as one JSON document for
// scripts, whose keys are kept as they are.
#include "tools/port/port.h"

#include <string>

namespace inspect
{
	// A line per site, the row when there is one, and the verdict last; nothing
	// when a file did not read, since that line is for the error stream.
	std::string port_text(const Port& port);
	std::string port_json(const Port& port);
}
