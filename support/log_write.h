#pragma once
// The log's levels and its one entry point, under the statements of support/log.h.
#include <source_location>
#include <string_view>

namespace vlog
{
	enum class level
	{
		trace,
		debug,
		info,
		warn,
		err,
		critical
	};

	bool enabled(level lvl) noexcept;
	void write(level lvl, const std::source_location& site, std::string_view message) noexcept;
}
