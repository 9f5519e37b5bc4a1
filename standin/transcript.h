#pragma once
// What the stand-in saw, one line per event, in standin-transcript.txt of the
// current folder. Backslash, CR and LF in values are written as \\, \r and \n.
#include <fmt/format.h>

#include <string>
#include <string_view>

namespace transcript
{
	void open(const std::wstring& path);
	void line(std::string_view text);

	template <class... Args>
	void note(fmt::format_string<Args...> format, Args&&... args)
	{
		line(fmt::format(format, std::forward<Args>(args)...));
	}

	std::string escape(std::string_view text);
	std::string utf8(std::wstring_view text);
}
