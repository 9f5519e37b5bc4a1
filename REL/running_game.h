#pragma once
// What the plugin reads of the game it runs in: its install folder, version
// and platform, behind one seam so that the reading can run against a fake.
#include "REL/platform.h"
#include "REL/version.h"
#include "support/error.h"

#include <filesystem>
#include <optional>
#include <string>

namespace REL
{
	// The game's install folder as the process's current directory gives it.
	struct InstallFolder
	{
		std::string narrow;  // in the code page of the Windows file functions, as the game's own functions take it
		std::wstring wide;
	};

	class RunningGame
	{
	public:
		// The process's, read through Windows.
		static RunningGame& get();

		virtual ~RunningGame() = default;

		// The current directory, read at each call: it is the install folder at
		// preload, and the address library is looked for below it when first used.
		virtual Result<InstallFolder> install_folder() = 0;
		// The game module's, read when the module was first described.
		virtual Version version() = 0;
		// Read once, at the first call, so that the row of call sites and the
		// address library are chosen for the same build; a Steam build has loaded
		// Steam's library by then.
		virtual database::Platform platform() = 0;
		// Whether anything is at the path, links followed.
		virtual bool has_file(const std::filesystem::path& path) = 0;
		// The path in UTF-8, as a report reads its message; no value if it has none.
		virtual std::optional<std::string> utf8_path(const std::filesystem::path& path) = 0;
	};
}
