#include "tools/port/port_output.h"

#include "Plugin/shared/row_choice.h"
#include "tools/port/rows_file.h"
#include "tools/shared/game_file.h"
#include "tools/shared/shown_text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <tuple>

namespace port
{
	using tools::platform_line;
	using tools::shown;

	namespace
	{
		std::string site_line(const SitePort& site)
		{
			const auto old_site = fmt::format("site {}  {}+{}", site.number, site.old_site.id, site.old_site.offset);
			if (!site.offset) {
				return fmt::format("{}: no new offset: {}", old_site, shown(*site.reason));
			}
			return fmt::format("{} -> {}+{}  (callee {}, {}call {} of {})", old_site, site.old_site.id, *site.offset,
			    *site.callee, site.calls > 1 ? "by order, " : "", site.call, site.calls);
		}

		std::string parts_text(const std::vector<CodeRange>& parts)
		{
			std::vector<std::string> each;
			for (const auto& part : parts) {
				each.push_back(fmt::format("0x{:08X} to 0x{:08X}", part.begin, part.end));
			}
			return fmt::format("{}", fmt::join(each, ", "));
		}

		std::string ids_text(const std::vector<std::uint64_t>& ids)
		{
			return ids.empty() ? "no id" : fmt::format("id {}", fmt::join(ids, " or "));
		}

		// What a maintainer needs to finish the site by hand: the new function and each call in it.
		std::string function_lines(const SitePort& site)
		{
			if (!site.new_function) {
				return {};
			}
			const auto& function = *site.new_function;
			auto out = fmt::format("  in the new game, function {} at rva 0x{:08X}", site.old_site.id, function.start);
			if (function.parts.empty()) {
				return out + ": its code does not read\n";
			}
			out += fmt::format(", parts rva {}\n", parts_text(function.parts));
			if (function.calls.empty()) {
				return out + "    no call in its parts\n";
			}
			for (const auto& call : function.calls) {
				out += fmt::format("    call at rva 0x{:08X} to rva 0x{:08X} ({}){}{}\n", call.rva, call.target,
				    ids_text(call.target_ids), call.to_callee ? ", the callee" : "",
				    call.reached ? "" : ", read only by a straight sweep");
			}
			return out;
		}

		nlohmann::ordered_json function_json(const NewFunction& function)
		{
			nlohmann::ordered_json json { { "start", function.start }, { "parts", nlohmann::ordered_json::array() },
				{ "calls", nlohmann::ordered_json::array() } };
			for (const auto& part : function.parts) {
				json["parts"].push_back({ { "begin", part.begin }, { "end", part.end } });
			}
			for (const auto& call : function.calls) {
				json["calls"].push_back({ { "rva", call.rva }, { "target", call.target }, { "ids", call.target_ids },
				    { "to_callee", call.to_callee }, { "reached", call.reached } });
			}
			return json;
		}

		std::string row_list(const std::vector<RowGame>& rows)
		{
			std::vector<std::string> names;
			for (const auto& row : rows) {
				names.push_back(RowName(row.game, row.platform));
			}
			return fmt::format("{}", fmt::join(names, ", "));
		}

		std::string listed_verdict(const Port& port, std::size_t missing)
		{
			const auto from = RowName(port.from, port.from_platform);
			const auto to = RowName(port.to, port.platform);
			if (missing) {
				return fmt::format("{} of the {} listed sites of {} {} no new offset in {}", missing, port.sites.size(),
				    from, missing == 1 ? "has" : "have", to);
			}
			return fmt::format("found all {} listed sites of {} in {}", port.sites.size(), from, to);
		}

		std::string row_verdict(const Port& port, std::size_t missing)
		{
			const auto to = RowName(port.to, port.platform);
			if (port.outcome == Outcome::no_row) {
				return fmt::format("no row for {} in kCallSites; its rows: {}", RowName(port.from, port.from_platform),
				    row_list(port.rows));
			}
			if (port.outcome == Outcome::incomplete) {
				return fmt::format("no row for {}: {} of the seven sites {} no new offset", to, missing,
				    missing == 1 ? "has" : "have");
			}
			return fmt::format("found all seven sites from {} in {}: {}",
			    RowName(port.from_row->game, port.from_row->platform), to,
			    port.written ? port.written->text : "add its row to kCallSites in Plugin/shared/call_sites.h");
		}

		nlohmann::ordered_json site_json(const SitePort& site)
		{
			nlohmann::ordered_json json { { "site", site.number }, { "id", site.old_site.id },
				{ "old_offset", site.old_site.offset } };
			if (site.offset) {
				json["offset"] = *site.offset;
			}
			if (site.callee) {
				json["callee"] = *site.callee;
			}
			if (site.offset) {
				json["call"] = { site.call, site.calls };
				json["by_order"] = site.calls > 1;
			} else {
				json["reason"] = shown(*site.reason);
			}
			if (site.new_function) {
				json["new_function"] = function_json(*site.new_function);
			}
			return json;
		}
	}

	std::string verdict_text(const Port& port)
	{
		const auto missing = static_cast<std::size_t>(
		    std::ranges::count_if(port.sites, [](const SitePort& site) { return !site.offset; }));
		return port.listed ? listed_verdict(port, missing) : row_verdict(port, missing);
	}

	std::string port_text(const Port& port)
	{
		if (port.outcome == Outcome::unread) {
			return {};
		}
		std::string out;
		for (const auto& [game, version, platform, rule] :
		    { std::tuple { "old", port.from, port.from_platform, port.from_platform_rule },
		        { "new", port.to, port.platform, port.platform_rule } }) {
			out += fmt::format("{} game: {}, {}\n", game, version.string("."), platform_line(platform, rule));
		}
		for (const auto& site : port.sites) {
			out += site_line(site) + '\n' + function_lines(site);
		}
		if (port.row) {
			out += row_code(*port.row) + '\n';
		}
		return out + shown(verdict_text(port)) + '\n';
	}

	std::string port_json(const Port& port, int exit_code, std::string_view verdict)
	{
		nlohmann::ordered_json json;
		if (port.outcome != Outcome::unread) {
			auto& found = json["port"];
			found["from"] = port.from.string(".");
			found["to"] = port.to.string(".");
			found["platform"] = REL::database::platform_name(port.platform);
			found["from_platform"] = REL::database::platform_name(port.from_platform);
			found["from_platform_rule"] = port.from_platform_rule;
			found["platform_rule"] = port.platform_rule;
			found["sites"] = nlohmann::ordered_json::array();
			for (const auto& site : port.sites) {
				found["sites"].push_back(site_json(site));
			}
			if (port.row) {
				found["row"] = row_code(*port.row);
			}
			if (port.written) {
				found["rows_change"] = change_name(port.written->kind);
			}
		}
		json["verdict"] = { { "exit_code", exit_code }, { "text", shown(verdict) } };
		return json.dump() + '\n';
	}
}
