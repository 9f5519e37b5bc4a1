#pragma once
// The inspection as text for a reader, or as one JSON document.
#include "tools/inspect/inspection.h"

#include <string>
#include <string_view>

namespace inspect
{
	// Ends with the verdict line, unless the input was bad: that line is for the error stream.
	std::string text_output(const Inspection& inspection);
	std::string json_output(const Inspection& inspection);

	// The section's name up to its first zero byte.
	std::string_view section_name(const REL::pe::SectionHeader& section);
}
