#include "tests/inspect/tool_run.h"

#include "tests/support/test_files.h"

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

namespace tool_run
{
	namespace
	{
		std::string quoted(const std::string& text)
		{
			return "'" + text + "'";
		}
	}

	Run run_tool(const std::filesystem::path& folder, const std::vector<std::string>& arguments)
	{
		auto command = quoted(VANTREL_INSPECT);
		for (const auto& argument : arguments) {
			command += ' ' + quoted(argument);
		}
		const auto out = folder / "stdout.txt";
		const auto err = folder / "stderr.txt";
		command += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
		const int status = std::system(command.c_str());
		return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, test_files::read_file(out), test_files::read_file(err) };
	}

	std::vector<std::string> lines_of(const std::string& text)
	{
		std::vector<std::string> lines;
		std::istringstream stream { text };
		for (std::string line; std::getline(stream, line);) {
			lines.push_back(line);
		}
		return lines;
	}
}
