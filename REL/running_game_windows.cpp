#include "REL/running_game.h"

#include "REL/module.h"
#include "support/path_query.h"
#include "support/text.h"

#include <windows.h>

#include <utility>

namespace REL
{
	namespace
	{
		// Asked for its size first, so no folder is ever cut short.
		template <class Char>
		std::optional<std::basic_string<Char>> current_directory(DWORD (*query)(DWORD, Char*))
		{
			std::basic_string<Char> directory(query(0, nullptr), Char {});
			for (;;) {
				const DWORD length = query(static_cast<DWORD>(directory.size()), directory.data());
				if (length == 0) {
					return std::nullopt;
				}
				if (length < directory.size()) {
					directory.resize(length);
					return directory;
				}
				directory.resize(length);  // the folder changed in between and grew
			}
		}

		class WindowsRunningGame final : public RunningGame
		{
		public:
			Result<InstallFolder> install_folder() override
			{
				// The narrow query puts "?" or a look-alike for each letter the code page lacks, so both are read.
				auto narrow = current_directory(&GetCurrentDirectoryA);
				auto wide = narrow ? current_directory(&GetCurrentDirectoryW) : std::nullopt;
				if (!wide) {
					// Without its install folder the plugin cannot build a single path.
					return fail("Failed to read the current directory.");
				}
				return InstallFolder { std::move(*narrow), std::move(*wide) };
			}
			Version version() override { return Module::get().version(); }
			database::Platform platform() override
			{
				static const auto platform =
				    database::platform_for(GetModuleHandleA(database::kSteamLibrary) != nullptr);
				return platform;
			}
			bool has_file(const std::filesystem::path& path) override
			{
				// A failed query counts as no file: the report names the path to check.
				const auto exists = path_exists(path);
				return exists && *exists;
			}
			std::optional<std::string> utf8_path(const std::filesystem::path& path) override
			{
				return wide_to_utf8(path.wstring());
			}
		};
	}

	RunningGame& RunningGame::get()
	{
		static WindowsRunningGame game;
		return game;
	}
}
