#include "tools/inspect/library.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace inspect
{
	namespace fs = std::filesystem;

	REL::database::Platform platform_next_to(const fs::path& game)
	{
		std::error_code error;
		return REL::database::platform_for(
		    fs::is_regular_file(game.parent_path() / REL::database::kSteamLibrary, error));
	}

	fs::path plugin_library(const fs::path& game, const REL::Version& version, REL::database::Platform platform)
	{
		return game.parent_path() / "Data" / "SFSE" / "Plugins" / REL::database::library_file_name(version, platform);
	}

	std::string report_path(const fs::path& path)
	{
		std::error_code error;
		const auto absolute = fs::absolute(path, error);
		const auto text = (error ? path : absolute).u8string();
		return { text.begin(), text.end() };
	}

	Result<LibraryReading> read_library(
	    const fs::path& path, const REL::Version& game, REL::database::Platform platform)
	{
		namespace database = REL::database;
		std::error_code error;
		database::FileSource source;
		if (!fs::is_regular_file(path, error) || !source.open(path).ok()) {
			return fail("cannot be read");
		}
		LibraryReading reading;
		const auto start = std::chrono::steady_clock::now();
		database::istream_t in { source };
		database::OwnedTable read;
		const auto shown_path = report_path(path);
		const auto result = database::read_library(in, read, { shown_path, game, platform });
		reading.header = read.header;
		reading.header_read = read.header_read;
		if (!result) {
			reading.report = result.error().message;
			return reading;
		}
		reading.in_order = read.in_order;
		reading.table = std::move(read.table);
		reading.decode_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
		return reading;
	}
}
