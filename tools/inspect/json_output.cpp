#include "tools/inspect/output.h"

#include "tools/shared/shown_text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace inspect
{
	using tools::report_path;
	using tools::shown;
	using tools::shown_lines;

	namespace
	{
		// Keys stay in the order written: scripts and readers expect it.
		using Json = nlohmann::ordered_json;

		// Every text goes through shown() first, so the document holds no control
		// character but the line breaks between a report's lines.
		Json text_or_null(const std::optional<std::string>& text)
		{
			return text ? Json(shown_lines(*text)) : Json(nullptr);
		}

		Json game(const Inspection& inspection)
		{
			const auto& image = *inspection.game.image;
			Json sections = Json::array();
			for (std::size_t i = 0; i < image.sections().size(); ++i) {
				const auto& section = image.sections()[i];
				const auto kind = i < REL::pe::kExaminedSections ? REL::segment_kind(section) : std::nullopt;
				sections.push_back(Json {
				    { "name", shown(section_name(section)) },
				    { "rva", section.virtual_address },
				    { "virtual_size", section.virtual_size },
				    { "file_offset", section.raw_offset },
				    { "file_size", section.raw_size },
				    { "segment", kind ? Json(REL::segment_name(*kind)) : Json(nullptr) },
				});
			}
			return {
				{ "path", shown(report_path(inspection.game.path)) },
				{ "product_version", shown(inspection.game.product_version) },
				{ "platform", REL::database::platform_name(inspection.game.platform) },
				{ "platform_rule", inspection.game.platform_rule },
				{ "sections", std::move(sections) },
				{ "code", { { "rva", image.code().address }, { "size", image.code().size } } },
			};
		}

		Json library(const Inspection& inspection)
		{
			Json json = {
				{ "path", shown(report_path(inspection.library)) },
				{ "given", inspection.library_given },
				{ "found", inspection.library_found },
				{ "in_plugins_folder", inspection.library_in_plugins_folder },
				{ "load_name", inspection.load_name },
			};
			if (!inspection.reading) {
				return json;
			}
			const auto& reading = *inspection.reading;
			if (reading.header_read) {
				json["format"] = REL::database::kFormatVersion;
				json["version"] = reading.header.version.string(".");
				json["name"] = shown(reading.header.name);
				json["pointer_size"] = static_cast<std::uint32_t>(reading.header.pointer_size);
				json["count"] = reading.header.address_count;
			}
			json["decodes"] = !reading.report;
			json["report"] = text_or_null(reading.report);
			if (reading.report) {
				json["why"] = text_or_null(reading.why);
			} else {
				json["ids_in_order"] = reading.in_order;
				// To the microsecond: finer digits are noise.
				json["decode_ms"] = std::round(reading.decode_ms * 1000) / 1000;
			}
			return json;
		}

		Json site(const SiteFinding& finding)
		{
			Json json = {
				{ "number", finding.number },
				{ "id", finding.site.id },
				{ "offset", finding.site.offset },
				{ "id_found", finding.id_found },
			};
			if (finding.id_found) {
				json["rva"] = finding.rva;
				json["file_offset"] = finding.file_offset ? Json(*finding.file_offset) : Json(nullptr);
				json["bytes"] =
				    finding.bytes ? Json(fmt::format("{:02X}", fmt::join(*finding.bytes, " "))) : Json(nullptr);
				json["in_code"] = finding.in_code;
				json["relative_call"] = finding.relative_call;
				json["target_rva"] = finding.relative_call ? Json(finding.target_rva) : Json(nullptr);
			}
			return json;
		}
	}

	std::string json_output(const Inspection& inspection)
	{
		Json json = Json::object();
		if (inspection.game.read) {
			json["game"] = game(inspection);
			json["library"] = library(inspection);
			json["sites"] = Json::array();
			for (const auto& finding : inspection.sites) {
				json["sites"].push_back(site(finding));
			}
		}
		const auto& verdict = inspection.verdict;
		json["verdict"] = {
			{ "exit_code", exit_code(verdict) },
			{ "text", shown(verdict.line) },
			{ "report", text_or_null(verdict.report) },
		};
		if (verdict.warning) {
			json["verdict"]["warning"] = shown(*verdict.warning);
		}
		return json.dump() + '\n';
	}
}
