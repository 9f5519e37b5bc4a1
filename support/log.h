#pragma once
// Log statements: vlog::info("{} v{} loaded", name, version);
// Each carries the location of its own statement and never throws.
#include "support/log_write.h"

#include <fmt/format.h>

#include <source_location>
#include <string_view>
#include <utility>

namespace vlog
{
	template <level L, class... Args>
	struct statement
	{
		statement(fmt::format_string<Args...> format, Args&&... args,
		    const std::source_location& site = std::source_location::current()) noexcept
		{
			if (!enabled(L)) {
				return;
			}
			try {
				write(L, site, fmt::format(format, std::forward<Args>(args)...));
			} catch (...) {
				// A message that cannot be formatted is dropped, never thrown at the caller.
			}
		}
	};

	template <level L, class... Args>
	statement(fmt::format_string<Args...>, Args&&...) -> statement<L, Args...>;

	template <class... Args>
	using debug = statement<level::debug, Args...>;
	template <class... Args>
	using info = statement<level::info, Args...>;
	template <class... Args>
	using warn = statement<level::warn, Args...>;
	template <class... Args>
	using error = statement<level::err, Args...>;
}
