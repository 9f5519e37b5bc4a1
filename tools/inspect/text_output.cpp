#include "tools/inspect/output.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace inspect
{
	namespace
	{
		void indented(std::string& out, std::string_view text, std::string_view indent)
		{
			for (std::size_t start = 0; start <= text.size();) {
				const auto end = std::min(text.find('\n', start), text.size());
				out += fmt::format("{}{}\n", indent, text.substr(start, end - start));
				start = end + 1;
			}
		}

		void game(std::string& out, const Inspection& inspection)
		{
			const auto& image = *inspection.game.image;
			out += fmt::format("game: {}\n", report_path(inspection.game.path));
			out += fmt::format("  ProductVersion: {}\n", inspection.game.product_version);
			out += "  sections:\n";
			for (std::size_t i = 0; i < image.sections().size(); ++i) {
				const auto& section = image.sections()[i];
				const auto kind = i < REL::pe::kExaminedSections ? REL::segment_kind(section) : std::nullopt;
				out += fmt::format("    {:<8}  rva 0x{:08X}  size 0x{:08X}  file 0x{:08X}  size 0x{:08X}{}\n",
				    section_name(section), section.virtual_address, section.virtual_size, section.raw_offset,
				    section.raw_size, kind ? fmt::format("  {}", segment_name(*kind)) : "");
			}
			if (image.code().size) {
				out += fmt::format("  executable code: rva 0x{:08X} to 0x{:08X}\n", image.code().address,
				    image.code().address + image.code().size);
			} else {
				out += "  executable code: none\n";
			}
		}

		void library(std::string& out, const Inspection& inspection)
		{
			if (!inspection.library) {
				out += "library: none found; looked for\n";
				for (const auto& tried : inspection.library_tried) {
					out += fmt::format("  {}\n", report_path(tried.path));
				}
				return;
			}
			out += fmt::format("library: {}\n", report_path(inspection.library->path));
			out += fmt::format("  platform: {} ({})\n", platform_name(*inspection.library),
			    inspection.library_tried.empty() ? "by its name" : "found next to the game under its name");
			if (!inspection.reading) {
				return;
			}
			const auto& reading = *inspection.reading;
			if (reading.header_read) {
				const auto& header = reading.header;
				out += fmt::format("  format 2, version {}, name \"{}\", pointer size {}, {} records\n",
				    header.version.string("."), header.name, header.pointer_size, header.address_count);
			}
			if (reading.report) {
				out += "  records: do not read; the plugin reports:\n";
				indented(out, *reading.report, "    ");
			} else {
				out += fmt::format("  records: decode in {:.3f} ms, ids {}\n", reading.decode_ms,
				    reading.in_order ? "in order" : "out of order (the plugin sorts them)");
			}
		}

		void site(std::string& out, const SiteFinding& finding)
		{
			out +=
			    fmt::format("  {}  {:<10}", finding.number, fmt::format("{}+{}", finding.site.id, finding.site.offset));
			if (!finding.id_found) {
				out += "  id not in the library\n";
				return;
			}
			out += fmt::format("  rva 0x{:08X}", finding.rva);
			out += finding.file_offset ? fmt::format("  file 0x{:08X}", *finding.file_offset) : "  file -";
			out += finding.bytes ? fmt::format("  {:02X}", fmt::join(*finding.bytes, " ")) : "  bytes -";
			if (!finding.in_code) {
				out += "  outside the executable code\n";
			} else if (!finding.relative_call) {
				out += "  in the code, no relative call\n";
			} else {
				out += fmt::format("  relative call to rva 0x{:08X}\n", finding.target_rva);
			}
		}
	}

	std::string text_output(const Inspection& inspection)
	{
		std::string out;
		if (!inspection.game.read) {
			return out;
		}
		game(out, inspection);
		library(out, inspection);
		if (!inspection.sites.empty()) {
			out += "sites:\n";
			for (const auto& finding : inspection.sites) {
				site(out, finding);
			}
		}
		if (inspection.verdict.kind == Verdict::Kind::bad_input) {
			return out;
		}
		if (inspection.verdict.report) {
			out += "report:\n";
			indented(out, *inspection.verdict.report, "  ");
		}
		out += inspection.verdict.line + '\n';
		return out;
	}
}
