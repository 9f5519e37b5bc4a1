/*
 * Runs trim_source_path over a table of paths and compares each result, covering both kinds of
 * separator, whole folder names, dot segments and paths with neither folder.
 */
#include "support/source_path.h"

#include <gtest/gtest.h>

// Built for Windows, so backslashes are separators as they are in the plugin.
TEST(TrimSourcePath, KeepsWhatFollowsTheLeftmostIncludeOrSrcFolder)
{
	// In C:/src/app/include/x.h the src further left wins, so include stays in the result.
	const std::pair<const char*, const char*> cases[] = {
		{ R"(C:\work\plugin\src\host\binding.cpp)", "host/binding.cpp" },
		{ R"(C:\work\lib\include\host/trampoline.h)", "host/trampoline.h" },
		{ R"(C:\work\tools\app.cpp)", "C:/work/tools/app.cpp" },
		{ R"(C:\a\b\c.cpp)", "C:/a/b/c.cpp" },
		{ "C:/src/app/include/x.h", "app/include/x.h" },
		{ "C:/mysrc/x.cpp", "C:/mysrc/x.cpp" },
		{ "C:/srcs/x.cpp", "C:/srcs/x.cpp" },
		{ "src/x.cpp", "x.cpp" },
		{ R"(C:\a\..\src\x.cpp)", "x.cpp" },
		{ R"(C:\a\\\b\.\src\x.cpp)", "x.cpp" },
		{ "/work/main/Plugin/src/main.cpp", "main.cpp" },
	};
	for (const auto& [file, trimmed] : cases) {
		EXPECT_EQ(trim_source_path(file), trimmed) << file;
	}
}
