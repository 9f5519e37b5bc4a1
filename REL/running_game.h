#pragma once
// What loading the address library asks of the running game, so that it can
// run against a fake.
#include "REL/platform.h"
#include "REL/version.h"

#include <filesystem>
#include <optional>
#include <string>

namespace REL
{
	class RunningGame
	{
	public:
		virtual ~RunningGame() = default;

		virtual Version version() = 0;
		virtual database::Platform platform() = 0;
		// Whether anything is at the path, links followed.
		virtual bool has_file(const std::filesystem::path& path) = 0;
		// The path in UTF-8, as a report reads its message; no value if it has none.
		virtual std::optional<std::string> utf8_path(const std::filesystem::path& path) = 0;
	};
}
