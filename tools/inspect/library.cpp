#include "tools/inspect/library.h"

#include "REL/IDDatabase.h"
#include "REL/database_reports.h"
#include "support/deferred_report.h"
#include "tools/inspect/bad_input.h"
#include "tools/inspect/plugin_report.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace inspect
{
	namespace fs = std::filesystem;

	LibrarySearch find_library(const fs::path& game, const REL::Version& version)
	{
		const auto folder = game.parent_path() / "Data" / "SFSE" / "Plugins";
		LibrarySearch search;
		for (const bool steam : { true, false }) {
			search.tried.push_back({ folder / REL::database::library_file_name(version, steam), steam });
			std::error_code error;
			if (!search.found && fs::is_regular_file(search.tried.back().path, error)) {
				search.found = search.tried.back();
			}
		}
		return search;
	}

	LibraryFile named_library(const fs::path& path)
	{
		return { path, !path.filename().string().ends_with("-1.bin") };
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
		std::error_code error;
		if (!fs::is_regular_file(file.path, error)) {
			throw BadInput { "cannot be read" };
		}
		LibraryReading reading;
		try {
			const auto start = std::chrono::steady_clock::now();
			REL::database::istream_t in { file.path, std::ios::in | std::ios::binary };
			reading.header.read(in);
			reading.header_read = true;
			REL::database::check_record_count(reading.header, in);
			reading.table.resize(reading.header.address_count);
			reading.in_order = REL::IDDatabase::unpack_file(in, reading.header, reading.table);
			if (!reading.in_order) {
				std::ranges::sort(reading.table, {}, &REL::database::id_offset_entry::id);
			}
			reading.decode_ms =
			    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
		} catch (const PluginReport& report) {
			reading.report = report.what();
		} catch (const DeferredReport& report) {
			reading.report = report.message;
		} catch (const std::system_error&) {
			reading.report = REL::database::locate_failure_report(report_path(file.path), game, file.steam);
		}
		if (reading.report) {
			reading.table.clear();
		}
		return reading;
	}
}
