#include "tools/inspect/library.h"

#include "tools/inspect/bad_input.h"

#include <chrono>
#include <system_error>

namespace inspect
{
	namespace fs = std::filesystem;

	LibrarySearch find_library(const fs::path& game, const REL::Version& version)
	{
		const auto folder = game.parent_path() / "Data" / "SFSE" / "Plugins";
		LibrarySearch search;
		for (const auto platform : { REL::database::Platform::steam, REL::database::Platform::microsoft_store }) {
			search.tried.push_back({ folder / REL::database::library_file_name(version, platform), platform });
			std::error_code error;
			if (!search.found && fs::is_regular_file(search.tried.back().path, error)) {
				search.found = search.tried.back();
			}
		}
		return search;
	}

	LibraryFile named_library(const fs::path& path)
	{
		return { path, path.filename().string().ends_with("-1.bin") ? REL::database::Platform::microsoft_store
			                                                        : REL::database::Platform::steam };
	}

	std::string report_path(const fs::path& path)
	{
		std::error_code error;
		const auto absolute = fs::absolute(path, error);
		const auto text = (error ? path : absolute).u8string();
		return { text.begin(), text.end() };
	}

	LibraryReading read_library(const LibraryFile& file, const REL::Version& game)
	{
		namespace database = REL::database;
		std::error_code error;
		if (!fs::is_regular_file(file.path, error)) {
			throw BadInput { "cannot be read" };
		}
		LibraryReading reading;
		const auto start = std::chrono::steady_clock::now();
		database::file_source source;
		auto result = source.open(file.path);
		database::istream_t in { source };
		if (result.ok()) {
			result = database::header_t::read(in, reading.header);
			reading.header_read = result.ok();
		}
		if (result.ok()) {
			result = database::check_record_count(reading.header, in);
		}
		if (result.ok()) {
			reading.table.resize(reading.header.address_count);
			result = database::unpack_file(in, reading.header, reading.table, reading.in_order);
		}
		if (!result.ok()) {
			reading.report = database::failure_report(result, report_path(file.path), game, file.platform).message;
			reading.table.clear();
			return reading;
		}
		if (!reading.in_order) {
			database::sort_by_id(reading.table);
		}
		reading.decode_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
		return reading;
	}
}
