#pragma once
// The names other plugins find the decoded table and its lock under, for a
// game version and platform (0 Steam, 1 Microsoft Store). Header-only, so the
// stand-in and the tests name the same objects.
#include "REL/Version.h"
#include "REL/database.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>

namespace REL
{
	inline std::string shared_table_name(const Version& version, std::int32_t platform)
	{
		return fmt::format("CommonLibSF-Offsets-v{}-{}-{}-{}-{}-{}", database::kFormatVersion, version.major,
		    version.minor, version.patch, version.build, platform);
	}

	inline std::string shared_table_lock_name(const Version& version, std::int32_t platform)
	{
		return shared_table_name(version, platform) + "-lock";
	}
}
