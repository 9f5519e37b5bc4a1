#include "tools/inspect/output.h"

#include <cstring>

namespace inspect
{
	std::string_view section_name(const REL::pe::SectionHeader& section)
	{
		const auto end = static_cast<const char*>(std::memchr(section.name, 0, sizeof section.name));
		return { section.name, end ? static_cast<std::size_t>(end - section.name) : sizeof section.name };
	}
}
