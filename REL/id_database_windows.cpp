#include "REL/id_database.h"

#include "REL/module.h"
#include "REL/running_platform.h"
#include "REL/shared_table_memory_windows.h"
#include "support/path_query.h"
#include "support/text.h"

#include <windows.h>

namespace REL
{
	namespace
	{
		class WindowsRunningGame final : public RunningGame
		{
		public:
			Version version() override { return Module::get().version(); }
			database::Platform platform() override { return running_platform(); }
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

	IDDatabase& IDDatabase::get()
	{
		static WindowsSharedTableMemory memory;
		static WindowsRunningGame game;
		static IDDatabase database { memory, game };
		return database;
	}
}
