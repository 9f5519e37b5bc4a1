#pragma once
// clang 14 lacks __builtin_source_location, without which libstdc++'s
// <source_location> is empty; the fuzz build gets the class from the older
// builtins instead.
#include <cstdint>
#if !__has_builtin(__builtin_source_location)
namespace std
{
	struct source_location
	{
		static constexpr source_location current(std::uint_least32_t line = __builtin_LINE(),
		    const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION()) noexcept
		{
			source_location site;
			site._line = line;
			site._file = file;
			site._function = function;
			return site;
		}
		constexpr std::uint_least32_t line() const noexcept { return _line; }
		constexpr std::uint_least32_t column() const noexcept { return 0; }
		constexpr const char* file_name() const noexcept { return _file; }
		constexpr const char* function_name() const noexcept { return _function; }

		std::uint_least32_t _line = 0;
		const char* _file = "";
		const char* _function = "";
	};
}
#endif
