#include "tools/inspect/output.h"

#include "tools/inspect/json_writer.h"
#include "tools/inspect/shown_text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace inspect
{
	namespace
	{
		void game(JsonWriter& json, const Inspection& inspection)
		{
			const auto& image = *inspection.game.image;
			json.key("game").begin_object();
			json.key("path").string(shown(report_path(inspection.game.path)));
			json.key("product_version").string(shown(inspection.game.product_version));
			json.key("platform").string(REL::database::platform_name(inspection.game.platform));
			json.key("sections").begin_array();
			for (std::size_t i = 0; i < image.sections().size(); ++i) {
				const auto& section = image.sections()[i];
				json.begin_object();
				json.key("name").string(shown(section_name(section)));
				json.key("rva").number(section.virtual_address);
				json.key("virtual_size").number(section.virtual_size);
				json.key("file_offset").number(section.raw_offset);
				json.key("file_size").number(section.raw_size);
				const auto kind = i < REL::pe::kExaminedSections ? REL::segment_kind(section) : std::nullopt;
				json.key("segment");
				kind ? json.string(REL::segment_name(*kind)) : json.null();
				json.end_object();
			}
			json.end_array();
			json.key("code").begin_object();
			json.key("rva").number(image.code().address);
			json.key("size").number(image.code().size);
			json.end_object();
			json.end_object();
		}

		void library(JsonWriter& json, const Inspection& inspection)
		{
			json.key("library").begin_object();
			json.key("path").string(shown(report_path(inspection.library)));
			json.key("given").boolean(inspection.library_given);
			json.key("found").boolean(inspection.library_found);
			if (inspection.reading) {
				const auto& reading = *inspection.reading;
				if (reading.header_read) {
					json.key("format").number(REL::database::kFormatVersion);
					json.key("version").string(reading.header.version.string("."));
					json.key("name").string(shown(reading.header.name));
					json.key("pointer_size").number(static_cast<std::uint32_t>(reading.header.pointer_size));
					json.key("count").number(reading.header.address_count);
				}
				json.key("decodes").boolean(!reading.report);
				json.key("report");
				reading.report ? json.string(shown_lines(*reading.report)) : json.null();
				if (!reading.report) {
					json.key("ids_in_order").boolean(reading.in_order);
					json.key("decode_ms").decimal(reading.decode_ms);
				}
			}
			json.end_object();
		}

		void site(JsonWriter& json, const SiteFinding& finding)
		{
			json.begin_object();
			json.key("number").number(static_cast<std::uint64_t>(finding.number));
			json.key("id").number(finding.site.id);
			json.key("offset").number(finding.site.offset);
			json.key("id_found").boolean(finding.id_found);
			if (finding.id_found) {
				json.key("rva").number(finding.rva);
				json.key("file_offset");
				finding.file_offset ? json.number(*finding.file_offset) : json.null();
				json.key("bytes");
				finding.bytes ? json.string(fmt::format("{:02X}", fmt::join(*finding.bytes, " "))) : json.null();
				json.key("in_code").boolean(finding.in_code);
				json.key("relative_call").boolean(finding.relative_call);
				json.key("target_rva");
				finding.relative_call ? json.number(finding.target_rva) : json.null();
			}
			json.end_object();
		}
	}

	std::string json_output(const Inspection& inspection)
	{
		JsonWriter json;
		json.begin_object();
		if (inspection.game.read) {
			game(json, inspection);
			library(json, inspection);
			json.key("sites").begin_array();
			for (const auto& finding : inspection.sites) {
				site(json, finding);
			}
			json.end_array();
		}
		const auto& verdict = inspection.verdict;
		json.key("verdict").begin_object();
		json.key("exit_code").number(static_cast<std::uint64_t>(exit_code(verdict)));
		json.key("text").string(shown(verdict.line));
		json.key("report");
		verdict.report ? json.string(shown_lines(*verdict.report)) : json.null();
		json.end_object();
		json.end_object();
		return json.text() + '\n';
	}
}
