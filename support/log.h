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
	template <Level L, class... Args>
	struct Statement
	{
		Statement(fmt::format_string<Args...> format, Args&&... args,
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

	// One class per level rather than alias templates: clang 16 deduces no
	// arguments through an alias.
	template <class... Args>
	struct debug : Statement<Level::debug, Args...>
	{
		using Statement<Level::debug, Args...>::Statement;
	};
	template <class... Args>
	debug(fmt::format_string<Args...>, Args&&...) -> debug<Args...>;

	template <class... Args>
	struct info : Statement<Level::info, Args...>
	{
		using Statement<Level::info, Args...>::Statement;
	};
	template <class... Args>
	info(fmt::format_string<Args...>, Args&&...) -> info<Args...>;

	template <class... Args>
	struct warn : Statement<Level::warn, Args...>
	{
		using Statement<Level::warn, Args...>::Statement;
	};
	template <class... Args>
	warn(fmt::format_string<Args...>, Args&&...) -> warn<Args...>;

	template <class... Args>
	struct error : Statement<Level::err, Args...>
	{
		using Statement<Level::err, Args...>::Statement;
	};
	template <class... Args>
	error(fmt::format_string<Args...>, Args&&...) -> error<Args...>;
}
