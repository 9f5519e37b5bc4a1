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

	// One class per level rather than alias templates: clang 16 deduces no
	// arguments through an alias.
	template <class... Args>
	struct debug : statement<level::debug, Args...>
	{
		using statement<level::debug, Args...>::statement;
	};
	template <class... Args>
	debug(fmt::format_string<Args...>, Args&&...) -> debug<Args...>;

	template <class... Args>
	struct info : statement<level::info, Args...>
	{
		using statement<level::info, Args...>::statement;
	};
	template <class... Args>
	info(fmt::format_string<Args...>, Args&&...) -> info<Args...>;

	template <class... Args>
	struct warn : statement<level::warn, Args...>
	{
		using statement<level::warn, Args...>::statement;
	};
	template <class... Args>
	warn(fmt::format_string<Args...>, Args&&...) -> warn<Args...>;

	template <class... Args>
	struct error : statement<level::err, Args...>
	{
		using statement<level::err, Args...>::statement;
	};
	template <class... Args>
	error(fmt::format_string<Args...>, Args&&...) -> error<Args...>;
}
