/*
 * Appends lines to one file under a lock, and turns text into forms fit for a line. Until open has
 * succeeded, line writes nothing.
 */
#include "standin/transcript.h"

#include <windows.h>

#include <cstdio>
#include <mutex>

namespace transcript
{
	namespace
	{
		std::mutex lock;
		std::FILE* file = nullptr;
	}

	void open(const std::wstring& path)
	{
		// Binary mode keeps each newline a single byte.
		file = _wfopen(path.c_str(), L"wb");
	}

	void line(std::string_view text)
	{
		const std::scoped_lock guard { lock };
		if (file) {
			std::fwrite(text.data(), 1, text.size(), file);
			std::fputc('\n', file);
			// Flushed at once: the plugin may end the process at any moment.
			std::fflush(file);
		}
	}

	std::string escape(std::string_view text)
	{
		std::string out;
		for (const char c : text) {
			switch (c) {
			// Backslashes are doubled so that an escaped newline differs from a backslash followed
			// by n.
			case '\\': out += "\\\\"; break;
			case '\n': out += "\\n"; break;
			case '\r': out += "\\r"; break;
			default: out += c;
			}
		}
		return out;
	}

	std::string utf8(std::wstring_view text)
	{
		const int length =
		    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
		// The first call only measures. Empty text or a failed conversion gives an empty string.
		std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
		WideCharToMultiByte(
		    CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
		return out;
	}
}
