#pragma once
// The log's levels and its one entry point, under the statements of support/log.h.
#include <source_location>
#include <string_view>

namespace vlog
{
	enum class Level
	{
		trace,
		debug,
		info,
		warn,
		err,
		critical
	};

	bool enabled(Level lvl) noexcept;
	void write(Level lvl, const std::source_location& site, std::string_view message) noexcept;
}
