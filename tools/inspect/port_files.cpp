/*
 * Runs a port from paths on disk to a final Port. port_files reads the optional site list and row
 * table first, then both games with their libraries, and hands them to port_listed or port. Input
 * that cannot be read ends with exit code 2 and a line naming the file, apart from the 1 of a port
 * that missed sites. A newly found row goes back into the table file through write_row, and the
 * verdict is then rewritten to tell what was done.
 */
#include "Plugin/src/plugin_info.h"
#include "tools/inspect/game_file.h"
#include "tools/inspect/library.h"
#include "tools/inspect/port.h"
#include "tools/inspect/rows_file.h"
#include "tools/inspect/shown_text.h"
#include "tools/inspect/site_list.h"
#include "tools/inspect/text_file.h"

#include <fmt/format.h>

#include <variant>

namespace inspect
{
	namespace
	{
		namespace fs = std::filesystem;

		struct ReadGame
		{
			GameFile file;
			LibraryReading library;
		};

		// The row put in the table, and the file replaced unless the table had it already.
		Result<RowsChange> write_row(RowsFile& table, const fs::path& path, const CallSiteRow& row)
		{
			// u8string gives UTF-8 in char8_t units, which the cast presents as the plain char
			// text that shown takes.
			const auto name = path.u8string();
			auto change = put_row(table.rows, row, shown({ reinterpret_cast<const char*>(name.data()), name.size() }));
			// A refused row comes back as the error with the file untouched. put_row has to run
			// first, because the file text is made from the changed table.
			if (change && change->kind != RowsChange::Kind::unchanged) {
				if (auto replaced = replace_text_file(path, rows_file_text(table)); !replaced) {
					return std::move(replaced).error();
				}
			}
			return change;
		}

		std::string first_line(const std::string& text)
		{
			// Without a newline, find gives npos and substr returns the whole text.
			return text.substr(0, text.find('\n'));
		}

		// The game and its library, or the verdict's line on the file that does not read.
		std::variant<ReadGame, std::string> read(
		    const fs::path& exe, const fs::path& library, const std::optional<REL::database::Platform>& platform)
		{
			const auto bad = [](const fs::path& path, std::string_view why) {
				return fmt::format("vantrel-inspect: {}: {}", report_path(path), why);
			};
			ReadGame game;
			// read_game takes its path from the structure it fills, so the path goes in first.
			game.file.path = exe;
			if (const auto read = read_game(game.file); !read) {
				return bad(exe, read.error().message);
			}
			// Comes before read_library, which is passed the platform settled here.
			take_platform(game.file, platform);
			auto reading = read_library(library, game.file.version, game.file.platform);
			if (!reading) {
				return bad(library, reading.error().message);
			}
			// read_library can succeed and still carry a report on contents that do not decode.
			// The short why is preferred, as the verdict has room for one line only.
			if (reading->report) {
				return bad(library, "does not read: " + reading->why.value_or(first_line(*reading->report)));
			}
			// A library of another version would map the ids to wrong addresses without any error.
			if (reading->header.version != game.file.version) {
				return bad(
				    library, fmt::format("is the address library of {}, not of {}'s {}",
				                 reading->header.version.string("."), report_path(exe), game.file.version.string(".")));
			}
			game.library = std::move(reading).value();
			return game;
		}
	}

	Port port_files(const PortFiles& files, std::span<const CallSiteRow> rows)
	{
		const auto unread = [](std::string line) {
			Port bad;
			bad.exit_code = 2;
			bad.verdict = std::move(line);
			return bad;
		};
		std::vector<CallSite> listed;
		if (files.sites) {
			auto sites = read_site_list(*files.sites);
			if (!sites) {
				return unread(fmt::format("vantrel-inspect: {}: {}", report_path(*files.sites), sites.error().message));
			}
			listed = std::move(sites).value();
		}
		std::optional<RowsFile> table;
		if (files.write_rows) {
			auto text = read_text_file(*files.write_rows);
			// A failed read is wrapped as a failed parse, so one check below covers both.
			auto parsed = text ? parse_rows_file(*text, Plugin::kGameVersion) : Result<RowsFile> { text.error() };
			if (!parsed) {
				return unread(
				    fmt::format("vantrel-inspect: {}: {}", report_path(*files.write_rows), parsed.error().message));
			}
			table = std::move(parsed).value();
			// From here the rows come from the file instead of the caller's. The span looks into
			// table, which write_row changes only after port is done with it.
			rows = table->rows;
		}
		const auto old_game = read(files.old_exe, files.old_library, files.platform);
		if (const auto* line = std::get_if<std::string>(&old_game)) {
			return unread(*line);
		}
		const auto new_game = read(files.new_exe, files.new_library, files.platform);
		if (const auto* line = std::get_if<std::string>(&new_game)) {
			return unread(*line);
		}
		const auto& from = std::get<ReadGame>(old_game);
		const auto& to = std::get<ReadGame>(new_game);
		const PortGame old_port { *from.file.image, from.file.version, from.file.platform, from.library.table };
		const PortGame new_port { *to.file.image, to.file.version, to.file.platform, to.library.table };
		// A site list takes precedence: the table is still parsed, but its rows go unused and no
		// row is written.
		auto result = files.sites ? port_listed(old_port, new_port, listed) : port(old_port, new_port, rows);
		result.from_platform_rule = from.file.platform_rule;
		result.platform_rule = to.file.platform_rule;
		if (table && result.row) {
			const auto written = write_row(*table, *files.write_rows, *result.row);
			if (!written) {
				// A failed write replaces the whole result, so the found sites are dropped and the
				// exit code becomes 2.
				return unread(
				    fmt::format("vantrel-inspect: {}: {}", report_path(*files.write_rows), written.error().message));
			}
			result.verdict = found_row_verdict(result, written->text);
			result.written = *written;
		}
		return result;
	}
}
