#include "Plugin/shared/call_sites.h"
#include "tools/port/port.h"
#include "tools/port/rows_file.h"
#include "tools/port/site_list.h"
#include "tools/port/text_file.h"
#include "tools/shared/game_file.h"
#include "tools/shared/library.h"
#include "tools/shared/shown_text.h"

#include <fmt/format.h>

namespace port
{
	using tools::GameFile;
	using tools::LibraryReading;
	using tools::read_game;
	using tools::read_library;
	using tools::report_path;
	using tools::shown;
	using tools::take_platform;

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
			return fail(fmt::format("{}: {}", report_path(path), why));
		}

		// The files as read, before any site is looked for.
		struct PortInputs
		{
			GameFile from;
			LibraryReading from_library;
			GameFile to;
			LibraryReading to_library;
			std::vector<CallSite> listed;
			std::optional<RowsFile> table;
		};

		Result<PortInputs> read_inputs(const PortFiles& files)
		{
			std::vector<CallSite> listed;
			if (files.sites) {
				auto sites = read_site_list(*files.sites);
				if (!sites) {
					return bad(*files.sites, sites.error().message);
				}
				listed = std::move(sites).value();
			}
			std::optional<RowsFile> table;
			if (files.write_rows) {
				auto text = read_text_file(*files.write_rows);
				auto parsed = text ? parse_rows_file(*text, kMadeForGame) : Result<RowsFile> { text.error() };
				if (!parsed) {
					return bad(*files.write_rows, parsed.error().message);
				}
				table = std::move(parsed).value();
			}
			// One after the other, so that the first that does not read is the one named.
			auto from = read_tool_game(files.old_exe, files.platform);
			if (!from) {
				return std::move(from).error();
			}
			auto from_library = read_tool_library(files.old_library, *from);
			if (!from_library) {
				return std::move(from_library).error();
			}
			auto to = read_tool_game(files.new_exe, files.platform);
			if (!to) {
				return std::move(to).error();
			}
			auto to_library = read_tool_library(files.new_library, *to);
			if (!to_library) {
				return std::move(to_library).error();
			}
			return PortInputs { std::move(from).value(), std::move(from_library).value(), std::move(to).value(),
				std::move(to_library).value(), std::move(listed), std::move(table) };
		}

		Port unread(Error error)
		{
			Port result;
			result.error = std::move(error);
			return result;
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
		auto inputs = read_inputs(files);
		if (!inputs) {
			return unread(std::move(inputs).error());
		}
		auto& [from, from_library, to, to_library, listed, table] = *inputs;
		const PortGame old_port { *from.image, from.version, from.platform, from_library.table };
		const PortGame new_port { *to.image, to.version, to.platform, to_library.table };
		auto result = files.sites
		                  ? port_listed(old_port, new_port, listed)
		                  : port(old_port, new_port, table ? std::span<const CallSiteRow> { table->rows } : rows);
		result.from_platform_rule = from.platform_rule;
		result.platform_rule = to.platform_rule;
		if (table && result.row) {
			const auto written = write_row(*table, *files.write_rows, *result.row);
			if (!written) {
				return unread(bad(*files.write_rows, written.error().message));
			}
			result.written = *written;
		}
		return result;
	}
}
