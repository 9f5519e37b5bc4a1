/*
 * Turns a request for one function into a printed listing: the argument is read as an RVA or a
 * decimal id, the game and its address library are loaded, and the function is decoded and
 * formatted. Input that does not read ends in an Error, while a function that is located but
 * cannot be decoded still gives a Listing, with listed false and the reason last. Only an id needs
 * the library; with an RVA its absence merely leaves the output without ids.
 */
#include "tools/port/disassembly.h"
#include "tools/port/game_code.h"
#include "tools/port/port.h"
#include "tools/port/text_file.h"
#include "tools/shared/shown_text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <charconv>
#include <system_error>

namespace port
{
	using tools::platform_line;
	using tools::plugin_library;
	using tools::report_path;
	using tools::shown;

	namespace
	{
		namespace fs = std::filesystem;

		// 0x and up to eight hex digits.
		std::optional<std::uint64_t> rva_text(std::string_view text)
		{
			if (!text.starts_with("0x") && !text.starts_with("0X")) {
				return std::nullopt;
			}
			const auto digits = text.substr(2);
			std::uint64_t value = 0;
			const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
			// from_chars stops at the first character that is no hex digit, so the stop must be
			// the end: "0x12G" would otherwise pass as 0x12.
			if (digits.empty() || digits.size() > 8 || error != std::errc {} || stop != digits.data() + digits.size()) {
				return std::nullopt;
			}
			return value;
		}
	}

	Result<Listing> disasm_files(const DisasmFiles& files)
	{
		const auto rva = rva_text(files.function);
		const auto id = rva ? std::nullopt : decimal(files.function);
		if (!rva && !id) {
			return fail(
			    fmt::format("--disasm takes the function's id, or 0x and its rva, not '{}'", shown(files.function)));
		}
		auto game = read_tool_game(files.game, files.platform);
		if (!game) {
			return std::move(game).error();
		}
		auto text = fmt::format("game: {} ({})\n  {}\n", report_path(game->path), game->version.string("."),
		    platform_line(game->platform, game->platform_rule));

		// As the inspector finds a library: the one given, or the plugin's where it lies.
		const auto path = files.library.value_or(plugin_library(game->path, game->version, game->platform));
		std::error_code error;
		std::vector<REL::database::id_offset_entry> table;
		// A library that was asked for is read even if it is absent, so that a mistyped path is an
		// error; only the plugin's own may be missing.
		if (files.library || fs::exists(path, error)) {
			auto library = read_tool_library(path, *game);
			if (!library) {
				return std::move(library).error();
			}
			table = std::move(library->table);
			text += fmt::format("library: {}\n", report_path(path));
		} else if (id) {
			return fail(fmt::format("{}: missing, and the function's id needs the address library", report_path(path)));
		} else {
			text += fmt::format("library: none at {}, so no id is named\n", report_path(path));
		}

		// GameCode refers to the image and the table and copies neither for its id lookup, so both
		// have to stay alive and unchanged below.
		const GameCode code { *game->image, table };
		const auto start = id ? code.offset_of(*id) : rva;
		// An RVA is a start already, so this is empty only for an id, and *id holds a value.
		if (!start) {
			return fail(fmt::format("{}: has no id {}", report_path(path), *id));
		}
		const auto ids = code.ids_at(*start);
		text += fmt::format(
		    "function at rva 0x{:08X}{}\n", *start, ids.empty() ? "" : fmt::format(", id {}", fmt::join(ids, " or ")));
		const auto& function = code.code_of(*start);
		if (!function) {
			return Listing { false, text + fmt::format("no listing of the function: {}\n", function.error().message) };
		}
		const Names names = [&](std::uint64_t at) { return code.named(at); };
		return Listing { true, text + disassembly(*game->image, *function, *start, names) };
	}
}
