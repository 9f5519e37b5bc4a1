#pragma once
// The inspector run as a program, as a maintainer runs it.
#include <filesystem>
#include <string>
#include <vector>

namespace tool_run
{
	struct Run
	{
		int exit_code;
		std::string out;
		std::string err;
	};

	// Its two streams go to files in the folder.
	Run run_tool(const std::filesystem::path& folder, const std::vector<std::string>& arguments);

	std::vector<std::string> lines_of(const std::string& text);
}
