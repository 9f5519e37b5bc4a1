#include "tools/inspect/output.h"

#include <cstring>

namespace inspect
{
	std::string_view segment_name(REL::SegmentKind kind)
	{
		constexpr std::string_view kNames[] = { "text_exec", "idata", "rdata", "data", "pdata", "tls", "text_write",
			"gfids" };
		static_assert(std::size(kNames) == static_cast<std::size_t>(REL::SegmentKind::total));
		return kNames[static_cast<std::size_t>(kind)];
	}

	std::string_view section_name(const REL::pe::SectionHeader& section)
	{
		const auto end = static_cast<const char*>(std::memchr(section.name, 0, sizeof section.name));
		return { section.name, end ? static_cast<std::size_t>(end - section.name) : sizeof section.name };
	}

	std::string_view platform_name(REL::database::Platform platform)
	{
		return platform == REL::database::Platform::steam ? "Steam" : "Microsoft Store";
	}
}
