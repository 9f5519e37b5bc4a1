#pragma once
// Settings files for native tests: written to a folder of the test's own, then
// read by the INI parser as the plugin reads Vantrel.ini.
#include <string>
#include <string_view>
#include <vector>

namespace settings_files
{
	// The text in UTF-16 with its byte-order mark, in either byte order.
	std::string utf16(std::u16string_view text, bool big_endian);

	struct Parsed
	{
		bool value;                          // of bMO2Compatibility, false before the parse
		std::vector<std::string> details;    // of the prompts, in order
		std::vector<std::string> log_lines;  // "level: message"
	};

	// Reads the bytes as the settings file with parser number 0; the messages
	// name the file "Vantrel.ini".
	Parsed parse_file(std::string_view bytes);

	// The prompt's detail when the file cannot be loaded, for the reason given.
	std::string load_failure(std::string_view why);

	inline constexpr std::string_view kSaveAsUtf8 = "Save the file as UTF-8 text, then start the game again.";
}
