#pragma once
// What every settings file format offers the proxy: parse, generate, write.
#include <string_view>

namespace DKUtil::Config::detail
{
	// A settings file's reader and writer. Failures are reported to the user,
	// never returned or thrown.
	class IParser
	{
	public:
		virtual ~IParser() = default;

		// Applies the bound keys from the text, or from the file when it is null.
		virtual void Parse(const char* text) = 0;
		// Replaces the parser's contents with the bound settings' current values.
		virtual void Generate() = 0;
		// Saves the contents to the path, or to the parser's own file when it is empty.
		virtual void Write(std::string_view path) = 0;
	};
}
