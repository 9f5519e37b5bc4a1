#include "Plugin/src/plugin_info.h"
#include "tools/port/port.h"
#include "tools/port/rows_file.h"
#include "tools/port/site_list.h"
#include "tools/port/text_file.h"
#include "tools/shared/game_file.h"
#include "tools/shared/library.h"
#include "tools/shared/shown_text.h"

#include <fmt/format.h>

namespace inspect
{
	namespace
	{
		namespace fs = std::filesystem;

		// The row put in the table, and the file replaced unless the table had it already.
		Result<RowsChange> write_row(RowsFile& table, const fs::path& path, const CallSiteRow& row)
		{
			const auto name = path.u8string();
			auto change = put_row(table.rows, row, shown({ reinterpret_cast<const char*>(name.data()), name.size() }));
			if (change && change->kind != RowsChange::Kind::unchanged) {
				if (auto replaced = replace_text_file(path, rows_file_text(table)); !replaced) {
					return std::move(replaced).error();
				}
			}
			return change;
		}

		std::string first_line(const std::string& text)
		{
			return text.substr(0, text.find('\n'));
		}

		Error bad(const fs::path& path, std::string_view why)
		{
			return fail(fmt::format("vantrel-inspect: {}: {}", report_path(path), why));
		}
	}

	Result<GameFile> read_tool_game(const fs::path& exe, const std::optional<REL::database::Platform>& platform)
	{
		GameFile game;
		game.path = exe;
		if (const auto read = read_game(game); !read) {
			return bad(exe, read.error().message);
		}
		take_platform(game, platform);
		return game;
	}

	Result<LibraryReading> read_tool_library(const fs::path& library, const GameFile& game)
	{
		auto reading = read_library(library, game.version, game.platform);
		if (!reading) {
			return bad(library, reading.error().message);
		}
		if (reading->report) {
			return bad(library, "does not read: " + reading->why.value_or(first_line(*reading->report)));
		}
		if (reading->header.version != game.version) {
			return bad(
			    library, fmt::format("is the address library of {}, not of {}'s {}",
			                 reading->header.version.string("."), report_path(game.path), game.version.string(".")));
		}
		return reading;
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
			auto parsed = text ? parse_rows_file(*text, Plugin::kGameVersion) : Result<RowsFile> { text.error() };
			if (!parsed) {
				return unread(
				    fmt::format("vantrel-inspect: {}: {}", report_path(*files.write_rows), parsed.error().message));
			}
			table = std::move(parsed).value();
			rows = table->rows;
		}
		// One after the other, so that the first that does not read is the one named.
		auto from = read_tool_game(files.old_exe, files.platform);
		auto from_library =
		    from ? read_tool_library(files.old_library, *from) : Result<LibraryReading> { from.error() };
		if (!from_library) {
			return unread(from_library.error().message);
		}
		auto to = read_tool_game(files.new_exe, files.platform);
		auto to_library = to ? read_tool_library(files.new_library, *to) : Result<LibraryReading> { to.error() };
		if (!to_library) {
			return unread(to_library.error().message);
		}
		const PortGame old_port { *from->image, from->version, from->platform, from_library->table };
		const PortGame new_port { *to->image, to->version, to->platform, to_library->table };
		auto result = files.sites ? port_listed(old_port, new_port, listed) : port(old_port, new_port, rows);
		result.from_platform_rule = from->platform_rule;
		result.platform_rule = to->platform_rule;
		if (table && result.row) {
			const auto written = write_row(*table, *files.write_rows, *result.row);
			if (!written) {
				return unread(
				    fmt::format("vantrel-inspect: {}: {}", report_path(*files.write_rows), written.error().message));
			}
			result.verdict = found_row_verdict(result, written->text);
			result.written = *written;
		}
		return result;
	}
}
