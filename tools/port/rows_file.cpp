#include "tools/port/rows_file.h"

#include "Plugin/shared/row_choice.h"
#include "tools/port/text_file.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace port
{
	namespace
	{
		using REL::database::Platform;

		constexpr std::string_view kTableStart = "inline constexpr CallSiteRow kCallSites[] = {";
		constexpr std::string_view kTableEnd = "};";
		constexpr std::string_view kMadeForVersion = "VANTREL_GAME_VERSION_PARTS";
		constexpr std::string_view kBoth = "std::nullopt";
		constexpr std::string_view kSteam = "REL::database::Platform::steam";
		constexpr std::string_view kStore = "REL::database::Platform::microsoft_store";
		constexpr std::size_t kColumns = 120;
		constexpr std::size_t kTab = 4;

		std::string_view platform_code(const std::optional<Platform>& platform)
		{
			return !platform ? kBoth : *platform == Platform::steam ? kSteam : kStore;
		}

		std::string site_code(const CallSite& site)
		{
			return fmt::format("{{ {}, {}, {} }}", site.id, site.offset, site.callee);
		}

		std::string version_code(const REL::Version& game)
		{
			return fmt::format("{}, {}, {}, {}", game.major, game.minor, game.patch, game.build);
		}

		// The row as clang-format lays it out in the table: its version and
		// platform, then its sites filled greedily up to the column limit.
		std::string table_row(const CallSiteRow& row, bool made_for, std::string_view line_end)
		{
			auto out =
			    fmt::format("\t{{ {{ {} }}, {},{}", made_for ? std::string { kMadeForVersion } : version_code(row.game),
			        platform_code(row.platform), line_end);
			std::string line = "\t    { { ";
			auto column = kTab + 4 + 4;
			for (std::size_t i = 0; i < row.sites.size(); ++i) {
				const auto piece = site_code(row.sites[i]) + (i + 1 == row.sites.size() ? " } } }," : ",");
				if (i == 0) {
					line += piece;
					column += piece.size();
				} else if (column + 1 + piece.size() <= kColumns) {
					line += ' ' + piece;
					column += 1 + piece.size();
				} else {
					out += line + std::string { line_end };
					line = "\t        " + piece;
					column = kTab + 8 + piece.size();
				}
			}
			return out + line + std::string { line_end };
		}

		struct Token
		{
			std::string_view text;
			int line;
		};

		bool word_character(char c)
		{
			return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
		}

		// Braces, commas and words; an Error at the first character no row holds.
		Result<std::vector<Token>> tokens(std::string_view text, int line)
		{
			std::vector<Token> found;
			for (std::size_t at = 0; at < text.size();) {
				const auto c = text[at];
				if (c == '\n') {
					++line;
					++at;
				} else if (c == ' ' || c == '\t' || c == '\r') {
					++at;
				} else if (c == '{' || c == '}' || c == ',') {
					found.push_back({ text.substr(at, 1), line });
					++at;
				} else if (word_character(c)) {
					const auto begin = at;
					while (at < text.size() && word_character(text[at])) {
						++at;
					}
					found.push_back({ text.substr(begin, at - begin), line });
				} else {
					return fail(fmt::format("line {} holds '{}', which no row holds", line, c));
				}
			}
			return found;
		}

		// Reads the rows from the tokens, one after another.
		class RowReader
		{
		public:
			RowReader(const std::vector<Token>& tokens, int end_line) : tokens_(tokens), end_line_(end_line) {}

			[[nodiscard]] bool done() const { return at_ == tokens_.size(); }

			// The next row; made_for: it names the version by the macro.
			Result<CallSiteRow> row(bool& made_for)
			{
				CallSiteRow row {};
				const auto line = this->line();
				if (!take("{") || !take("{")) {
					return not_a_row(line);
				}
				made_for = take(kMadeForVersion);
				if (!made_for) {
					std::uint16_t* const parts[] = { &row.game.major, &row.game.minor, &row.game.patch,
						&row.game.build };
					for (auto* const part : parts) {
						const auto value = number();
						if (!value || *value > std::numeric_limits<std::uint16_t>::max() ||
						    (part != parts[3] && !take(","))) {
							return not_a_row(line);
						}
						*part = static_cast<std::uint16_t>(*value);
					}
				}
				if (!take("}") || !take(",")) {
					return not_a_row(line);
				}
				if (take(kSteam)) {
					row.platform = Platform::steam;
				} else if (take(kStore)) {
					row.platform = Platform::microsoft_store;
				} else if (!take(kBoth)) {
					return not_a_row(line);
				}
				if (!take(",") || !take("{") || !take("{")) {
					return not_a_row(line);
				}
				for (std::size_t i = 0; i < row.sites.size(); ++i) {
					auto& site = row.sites[i];
					const auto ok = (i == 0 || take(",")) && take("{") && read(site.id) && take(",") &&
					                read(site.offset) && take(",") && read(site.callee) && take("}");
					if (!ok) {
						return not_a_row(line);
					}
				}
				if (!take("}") || !take("}") || !take("}") || !take(",")) {
					return not_a_row(line);
				}
				return row;
			}

		private:
			[[nodiscard]] int line() const { return done() ? end_line_ : tokens_[at_].line; }

			bool take(std::string_view text)
			{
				if (done() || tokens_[at_].text != text) {
					return false;
				}
				++at_;
				return true;
			}

			std::optional<std::uint64_t> number()
			{
				if (done()) {
					return std::nullopt;
				}
				const auto value = decimal(tokens_[at_].text);
				if (value) {
					++at_;
				}
				return value;
			}

			bool read(std::uint64_t& value)
			{
				const auto found = number();
				value = found.value_or(0);
				return found.has_value();
			}

			static Error not_a_row(int line)
			{
				return fail(fmt::format("the row from line {} is not {}", line,
				    "{ { VERSION }, PLATFORM, { { seven { ID, OFFSET, CALLEE } } } },"));
			}

			const std::vector<Token>& tokens_;
			std::size_t at_ = 0;
			int end_line_;
		};

		std::string_view trimmed(std::string_view line)
		{
			constexpr std::string_view kSpace = " \t\r";
			const auto first = line.find_first_not_of(kSpace);
			return first == std::string_view::npos ? std::string_view {}
			                                       : line.substr(first, line.find_last_not_of(kSpace) - first + 1);
		}

		// Where the line that reads so begins, at or after from, and its number.
		std::optional<std::pair<std::size_t, int>> find_line(
		    std::string_view text, std::string_view wanted, std::size_t from, int number)
		{
			for (auto at = from; at < text.size(); ++number) {
				const auto end = std::min(text.find('\n', at), text.size());
				if (trimmed(text.substr(at, end - at)) == wanted) {
					return std::pair { at, number };
				}
				at = end + 1;
			}
			return std::nullopt;
		}

		bool same_sites(const CallSites& a, const CallSites& b)
		{
			return std::ranges::equal(a, b, [](const CallSite& x, const CallSite& y) {
				return x.id == y.id && x.offset == y.offset && x.callee == y.callee;
			});
		}

		std::string name(const CallSiteRow& row)
		{
			return RowName(row.game, row.platform);
		}
	}

	std::string row_code(const CallSiteRow& row)
	{
		std::vector<std::string> sites;
		for (const auto& site : row.sites) {
			sites.push_back(site_code(site));
		}
		return fmt::format("{{ {{ {} }}, {}, {{ {{ {} }} }} }},", version_code(row.game), platform_code(row.platform),
		    fmt::join(sites, ", "));
	}

	Result<RowsFile> parse_rows_file(std::string_view text, const REL::Version& made_for)
	{
		const auto why = [](std::string reason) {
			return fail("does not hold kCallSites as the porter writes it: " + reason);
		};
		const auto start = find_line(text, kTableStart, 0, 1);
		if (!start) {
			return why(fmt::format("no line \"{}\"", kTableStart));
		}
		const auto rows_begin = std::min(text.find('\n', start->first), text.size() - 1) + 1;
		const auto end = find_line(text, kTableEnd, rows_begin, start->second + 1);
		if (!end) {
			return why(fmt::format("no line \"{}\" after line {}, where the table begins", kTableEnd, start->second));
		}
		RowsFile file;
		file.before = std::string { text.substr(0, rows_begin) };
		file.after = std::string { text.substr(end->first) };
		file.line_end = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
		const auto found = tokens(text.substr(rows_begin, end->first - rows_begin), start->second + 1);
		if (!found) {
			return why(found.error().message);
		}
		RowReader reader { *found, end->second };
		while (!reader.done()) {
			bool by_macro = false;
			auto row = reader.row(by_macro);
			if (!row) {
				return why(row.error().message);
			}
			const bool first = file.rows.empty();
			if (first != by_macro || (first && row->platform)) {
				return why(first ? "its first row is not the made-for row, { { VANTREL_GAME_VERSION_PARTS }, "
				                   "std::nullopt, ... }"
				                 : "a row after the first names VANTREL_GAME_VERSION_PARTS");
			}
			if (by_macro) {
				row->game = made_for;
			}
			file.rows.push_back(*row);
		}
		if (file.rows.empty()) {
			return why("it has no row");
		}
		return file;
	}

	std::string rows_file_text(const RowsFile& file)
	{
		auto text = file.before;
		for (std::size_t i = 0; i < file.rows.size(); ++i) {
			text += table_row(file.rows[i], i == 0, file.line_end);
		}
		return text + file.after;
	}

	Result<RowsChange> put_row(std::vector<CallSiteRow>& rows, const CallSiteRow& row, std::string_view file)
	{
		using Kind = RowsChange::Kind;
		const auto platform = row.platform.value_or(Platform::steam);
		const auto other = platform == Platform::steam ? Platform::microsoft_store : Platform::steam;
		const auto table = fmt::format("kCallSites in {}", file);
		const auto of = [&](const std::optional<Platform>& wanted) {
			return std::ranges::find_if(
			    rows, [&](const CallSiteRow& r) { return r.game == row.game && r.platform == wanted; });
		};
		const auto merged = [&](const CallSiteRow& one) {
			return RowsChange { Kind::merged, fmt::format("its row equals the row for {} in {}, so the two are one "
				                                          "row for {} now",
				                                  RowName(row.game, other), table, name(one)) };
		};
		// Of one version, Steam's row comes first.
		const auto beside = [&](auto at) { return platform == Platform::steam ? at : at + 1; };

		if (const auto both = of(std::nullopt); both != rows.end()) {
			if (same_sites(both->sites, row.sites)) {
				return RowsChange { Kind::unchanged,
					fmt::format("{} has it already, in its row for {}; nothing changed", table, name(*both)) };
			}
			if (both == rows.begin()) {
				return fail(fmt::format("{} is the made-for game version, whose row stays as it is: change it by hand",
				    row.game.string(".")));
			}
			const auto was = name(*both);
			both->platform = other;
			rows.insert(beside(both), row);
			return RowsChange { Kind::split, fmt::format("{} had one row for {}: it is now its row for {}, as it was, "
				                                         "and this row for {}",
				                                 table, was, RowName(row.game, other), name(row)) };
		}
		const auto other_row = of(other);
		if (const auto own = of(platform); own != rows.end()) {
			if (same_sites(own->sites, row.sites)) {
				return RowsChange { Kind::unchanged, fmt::format("{} has it already; nothing changed", table) };
			}
			own->sites = row.sites;
			if (other_row == rows.end() || !same_sites(other_row->sites, row.sites)) {
				return RowsChange { Kind::replaced, fmt::format("replaced its row for {} in {}", name(row), table) };
			}
			const auto first = std::min(own, other_row);
			first->platform = std::nullopt;
			rows.erase(std::max(own, other_row));
			return merged(*first);
		}
		if (other_row != rows.end()) {
			if (same_sites(other_row->sites, row.sites)) {
				other_row->platform = std::nullopt;
				return merged(*other_row);
			}
			rows.insert(beside(other_row), row);
			return RowsChange { Kind::added,
				fmt::format("added its row to {}, beside the row for {}", table, RowName(row.game, other)) };
		}
		rows.push_back(row);
		return RowsChange { Kind::added, fmt::format("added its row to {}", table) };
	}

	std::string_view change_name(RowsChange::Kind kind)
	{
		switch (kind) {
		case RowsChange::Kind::added: return "added";
		case RowsChange::Kind::replaced: return "replaced";
		case RowsChange::Kind::merged: return "merged";
		case RowsChange::Kind::split: return "split";
		case RowsChange::Kind::unchanged: return "unchanged";
		}
		return "unchanged";
	}
}
