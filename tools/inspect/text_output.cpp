/*
 * Renders an Inspection as the text shown to the user. text_output adds the game, the library, the
 * sites, the report and the verdict line to one string, in that order, through helpers that each
 * append to it. Sections drop out when their data is absent, and the helpers read optional fields
 * only after testing them. File-derived text such as paths and section names goes through shown or
 * shown_lines before it is added.
 */
#include "tools/inspect/output.h"

#include "tools/shared/shown_text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace inspect
{
	using tools::platform_line;
	using tools::report_path;
	using tools::shown;
	using tools::shown_lines;

	namespace
	{
		void indented(std::string& out, std::string_view report, std::string_view indent)
		{
			const auto text = shown_lines(report);
			// The <= lets an empty text still give one indented line. For ab, newline, cd the size
			// is 5: the passes cover 0 to 2 and 3 to 5, then start is 6 and the loop ends. min
			// turns the npos of the last line into the size.
			for (std::size_t start = 0; start <= text.size();) {
				const auto end = std::min(text.find('\n', start), text.size());
				out += fmt::format("{}{}\n", indent, std::string_view { text }.substr(start, end - start));
				start = end + 1;
			}
		}

		void game(std::string& out, const Inspection& inspection)
		{
			const auto& image = *inspection.game.image;
			out += fmt::format("game: {}\n", shown(report_path(inspection.game.path)));
			out += fmt::format("  ProductVersion: {}\n", shown(inspection.game.product_version));
			out += fmt::format("  {}\n", platform_line(inspection.game.platform, inspection.game.platform_rule));
			out += "  sections:\n";
			for (std::size_t i = 0; i < image.sections().size(); ++i) {
				const auto& section = image.sections()[i];
				// Only the first kExaminedSections sections are given a kind; later ones are
				// listed without a label.
				const auto kind = i < REL::pe::kExaminedSections ? REL::segment_kind(section) : std::nullopt;
				out += fmt::format("    {:<8}  rva 0x{:08X}  size 0x{:08X}  file 0x{:08X}  size 0x{:08X}{}\n",
				    shown(section_name(section)), section.virtual_address, section.virtual_size, section.raw_offset,
				    section.raw_size, kind ? fmt::format("  {}", REL::segment_name(*kind)) : "");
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
			out += fmt::format("library: {}\n", shown(report_path(inspection.library)));
			// library_given is tested before library_found, so a file named by the user is
			// described by where it lies, and the found and missing lines are left to the search
			// by name.
			if (inspection.library_given && inspection.library_in_plugins_folder) {
				out += "  given, in the game's Data/SFSE/Plugins: judged as the plugin would judge it, name included\n";
			} else if (inspection.library_given) {
				out += fmt::format("  given from outside the game's Data/SFSE/Plugins: judged by its contents; the "
				                   "plugin loads it there only as {}\n",
				    inspection.load_name);
			} else if (inspection.library_found) {
				out += "  the one file the plugin loads for this game version on this platform\n";
			} else {
				out += "  missing: the plugin loads only this file for this game version on this platform\n";
			}
			if (!inspection.reading) {
				return;
			}
			const auto& reading = *inspection.reading;
			// The header is printed even when the records fail to decode, since it can be read on
			// its own.
			if (reading.header_read) {
				const auto& header = reading.header;
				out += fmt::format("  format {}, version {}, name \"{}\", pointer size {}, {} records\n",
				    REL::database::kFormatVersion, header.version.string("."), shown(header.name), header.pointer_size,
				    header.address_count);
			}
			if (!reading.report) {
				// The decode time and the order describe a finished decode, so they appear only
				// without a report.
				out += fmt::format("  records: decode in {:.3f} ms, ids {}\n", reading.decode_ms,
				    reading.in_order ? "in order" : "out of order (the plugin sorts them)");
			} else if (reading.report == inspection.verdict.report) {
				// text_output prints the verdict's report in full at the end, so an equal one is
				// only pointed to here.
				out += "  does not read: see the report below\n";
			} else {
				// Here the library's own report is not the final one, so it would otherwise be
				// lost. The wording depends on whether another report took the verdict or there is
				// none at all.
				out += fmt::format("  does not read; {}, the plugin would report:\n",
				    inspection.verdict.report ? "were its version the game's" : "named as the plugin loads it");
				indented(out, *reading.report, "    ");
			}
			if (reading.why) {
				out += fmt::format("  why: {}\n", *reading.why);
			}
		}

		void site(std::string& out, const SiteFinding& finding)
		{
			// The inner format joins id and offset first, so that the padding to ten applies to
			// the pair as a whole and the columns line up.
			out +=
			    fmt::format("  {}  {:<10}", finding.number, fmt::format("{}+{}", finding.site.id, finding.site.offset));
			// Without an id there is no rva, and the fields below would show only defaults.
			if (!finding.id_found) {
				out += "  id not in the library\n";
				return;
			}
			out += fmt::format("  rva 0x{:08X}", finding.rva);
			out += finding.file_offset ? fmt::format("  file 0x{:08X}", *finding.file_offset) : "  file -";
			// The format applies to each byte, giving text like E8 10 00 00 00.
			out += finding.bytes ? fmt::format("  {:02X}", fmt::join(*finding.bytes, " ")) : "  bytes -";
			// The tests follow the order in which inspect_site fills the finding; target_rva means
			// something only in the last branch.
			if (!finding.in_code) {
				out += "  outside the executable code\n";
			} else if (!finding.relative_call) {
				out += "  in the code, no relative call\n";
			} else {
				out += fmt::format("  relative call to rva 0x{:08X}{}\n", finding.target_rva,
				    finding.target_in_code ? "" : ", outside the executable code");
			}
		}
	}

	std::string text_output(const Inspection& inspection)
	{
		std::string out;
		// An unread game gives an empty string, and the image is not dereferenced.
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
		// Stops before the report and the verdict line, so for bad input the caller has to give
		// the verdict line itself.
		if (inspection.verdict.kind == Verdict::Kind::bad_input) {
			return out;
		}
		if (inspection.verdict.report) {
			out += "report:\n";
			indented(out, *inspection.verdict.report, "  ");
		}
		out += shown(inspection.verdict.line) + '\n';
		return out;
	}
}
