// Fuzz target for the porter's readers of a new game: its exception directory,
// unwind info, code, jump tables and imports, against the made-for game written
// with unwind data, and the disassembly of each site's new function; and, on the
// same bytes, its readers of listed sites and of the table of rows.
// Every site gets an offset or a reason, never both; an offset holds a plain
// call to the callee's new address; the outputs are UTF-8 with no control
// character but the line breaks of the text; a list is sites or a line's fault;
// a table read is read again the same from the text written for it.
#include "Plugin/shared/call_sites.h"
#include "support/utf8.h"
#include "tests/support/port_games.h"
#include "tools/port/disassembly.h"
#include "tools/port/game_code.h"
#include "tools/port/port.h"
#include "tools/port/port_output.h"
#include "tools/port/rows_file.h"
#include "tools/port/site_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{
	using REL::database::id_offset_entry;

	void require(bool condition)
	{
		if (!condition) {
			std::abort();
		}
	}

	bool printable(std::string_view text)
	{
		for (std::size_t at = 0; at < text.size();) {
			const auto length = utf8_length(text.substr(at));
			const auto lead = static_cast<unsigned char>(text[at]);
			if (!length || (lead < 0x20 && lead != '\n') || lead == 0x7F) {
				return false;
			}
			at += *length;
		}
		return true;
	}

	std::vector<std::byte> bytes_of(std::string_view text)
	{
		std::vector<std::byte> bytes(text.size());
		std::ranges::transform(text, bytes.begin(), [](char c) { return static_cast<std::byte>(c); });
		return bytes;
	}

	std::vector<id_offset_entry> table(const port_games::Built& built)
	{
		std::vector<id_offset_entry> table;
		for (const auto& entry : built.game.entries) {
			table.push_back({ entry.id, entry.offset });
		}
		std::ranges::sort(table, {}, &id_offset_entry::id);
		return table;
	}

	struct Fixed
	{
		REL::PeImage old_image;
		std::vector<id_offset_entry> old_table;
		std::vector<id_offset_entry> new_table;  // ids where the moved game has them
	};

	const Fixed& fixed()
	{
		static const Fixed games = [] {
			const auto old_game = port_games::build(port_games::made_for());
			auto image = REL::PeImage::parse(bytes_of(pe_writer::file_bytes(old_game.game.image)));
			require(static_cast<bool>(image));
			return Fixed { std::move(image).value(), table(old_game), table(port_games::build(port_games::moved())) };
		}();
		return games;
	}

	std::optional<std::uint64_t> offset_of(const std::vector<id_offset_entry>& table, std::uint64_t id)
	{
		const auto found = std::ranges::find(table, id, &id_offset_entry::id);
		return found == table.end() ? std::nullopt : std::optional { found->offset };
	}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	const std::string_view input { reinterpret_cast<const char*>(data), size };
	if (const auto listed = port::parse_site_list(input)) {
		require(!listed->empty());
	} else {
		require(listed.error().message == "lists no call site" || listed.error().message.starts_with("line "));
	}
	if (auto table = port::parse_rows_file(input, kMadeForGame)) {
		const auto again = port::parse_rows_file(port::rows_file_text(*table), kMadeForGame);
		require(again && again->rows.size() == table->rows.size());
		for (std::size_t i = 0; i < table->rows.size(); ++i) {
			require(port::row_code(again->rows[i]) == port::row_code(table->rows[i]));
		}
	}
	const auto& games = fixed();
	const auto image = REL::PeImage::parse(bytes_of(input));
	if (!image) {
		return 0;
	}
	const port::PortGame old_game { games.old_image, kMadeForGame, REL::database::Platform::steam, games.old_table };
	const port::PortGame new_game { *image, { 1, 10, 99, 0 }, REL::database::Platform::steam, games.new_table };
	const auto ported = port::port(old_game, new_game, kCallSites);
	require(ported.outcome == port::Outcome::found || ported.outcome == port::Outcome::incomplete);
	require(ported.sites.size() == 7);
	require(ported.row.has_value() == (ported.outcome == port::Outcome::found));
	for (const auto& site : ported.sites) {
		require(site.offset.has_value() != site.reason.has_value());
		if (!site.offset) {
			continue;
		}
		require(site.callee && site.call >= 1 && site.call <= site.calls);
		const auto start = *offset_of(games.new_table, site.old_site.id);
		const auto call = image->mapped(start + *site.offset, 5);
		require(call && std::to_integer<std::uint8_t>((*call)[0]) == 0xE8);
		std::int32_t displacement;
		std::memcpy(&displacement, call->data() + 1, sizeof displacement);
		require(start + *site.offset + 5 + static_cast<std::int64_t>(displacement) ==
		        *offset_of(games.new_table, *site.callee));
	}
	const port::GameCode code { *image, games.new_table };
	const port::Names names = [&](std::uint64_t rva) { return code.named(rva); };
	for (const auto& site : ported.sites) {
		if (!site.new_function || site.new_function->parts.empty()) {
			continue;
		}
		const auto start = site.new_function->start;
		const auto& function = code.code_of(start);
		require(function.ok());
		require(printable(port::disassembly(*image, *function, start, names)));
	}
	const auto json = port::port_json(ported, ported.row ? 0 : 1, port::verdict_text(ported));
	require(printable(port::port_text(ported)) && printable(json));
	require(json.find('\n') == json.size() - 1);
	return 0;
}
