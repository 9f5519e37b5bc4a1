#pragma once
// The names other plugins find the decoded table and its lock under, for a
// game version and platform. Header-only, so the stand-in and the tests name
// the same objects.
#include "REL/address_library.h"
#include "REL/version.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace REL
{
	inline std::string shared_table_name(const Version& version, database::Platform platform)
	{
		return fmt::format("CommonLibSF-Offsets-v{}-{}-{}-{}-{}-{}", database::kFormatVersion, version.major,
		    version.minor, version.patch, version.build, static_cast<std::int32_t>(platform));
	}

	inline std::string shared_table_lock_name(const Version& version, database::Platform platform)
	{
		return shared_table_name(version, platform) + "-lock";
	}

	// The system's wide form of such a name, which is ASCII by construction; no value for any other.
	inline std::optional<std::wstring> wide_object_name(std::string_view name)
	{
		std::wstring wide;
		for (const char c : name) {
			if (static_cast<unsigned char>(c) >= 0x80) {
				return std::nullopt;
			}
			wide.push_back(static_cast<wchar_t>(c));
		}
		return wide;
	}
}
