/*
 * Checks call sites against a game file and records how far each one gets. inspect_site goes from
 * id to rva, mapped bytes, opcode, call target and callee, and stops at the first failure with a
 * report, so the later fields of the finding keep their defaults. inspect_sites runs it over the
 * list and keeps its order.
 */
#include "tools/inspect/sites.h"

#include "Plugin/src/site_check.h"
#include "REL/address_library.h"
#include "SFSE/patch/branch_layout.h"

#include <fmt/format.h>

#include <cstring>
#include <utility>

namespace inspect
{
	namespace
	{
		SiteFinding inspect_site(const REL::PeImage& image, std::span<const REL::database::id_offset_entry> table,
		    const REL::Version& game, int number, CallSite site)
		{
			SiteFinding finding;
			finding.number = number;
			finding.site = site;
			const auto entry = REL::database::find_id(table, site.id);
			if (!entry) {
				finding.report = REL::database::id_not_found_report(site.id);
				return finding;
			}
			finding.id_found = true;
			finding.rva = entry->offset + site.offset;
			finding.file_offset = image.file_offset(finding.rva);
			// Left empty when the range is not mapped in full, so the output can tell missing
			// bytes from zero ones.
			if (const auto bytes = image.mapped(finding.rva, sizeof(SFSE::CallPatch))) {
				finding.bytes.emplace();
				std::memcpy(finding.bytes->data(), bytes->data(), bytes->size());
			}
			finding.in_code = LiesInCode(image.code(), finding.rva);
			// Must return before the copy below, which dereferences finding.bytes with no check of
			// its own and relies on in_code for it.
			if (!finding.in_code) {
				finding.report = OutsideCodeReport(site, game);
				return finding;
			}
			SFSE::CallPatch call;
			std::memcpy(&call, finding.bytes->data(), sizeof call);
			finding.relative_call = call.opcode == SFSE::kCallOpcode;
			if (!finding.relative_call) {
				finding.report = NotACallReport(site, call.opcode, game);
				return finding;
			}
			// A relative call counts from the end of its five bytes: at rva 0x1000 with
			// displacement 0x20 it leads to 0x1025.
			finding.target_rva = SFSE::branch_target(finding.rva, call.displacement);
			finding.target_in_code = InCode(image.code(), finding.target_rva);
			// A callee of 0 means that the row names none, and the comparison is skipped.
			if (site.callee) {
				const auto* callee = REL::database::find_id(table, site.callee);
				auto check = CheckCallee(image.code(), site, finding.target_rva,
				    callee ? std::optional { callee->offset } : std::nullopt, game);
				// A wrong callee is reported ahead of the general complaint below, which applies
				// only when this check has nothing to say.
				if (check.report) {
					finding.report = std::move(check.report);
					return finding;
				}
			}
			if (!finding.target_in_code) {
				finding.report = fmt::format(
				    "Patch site {}+{} does not hold a relative call into the game's code (its call leads to rva "
				    "0x{:08X}); {}",
				    site.id, site.offset, finding.target_rva, SiteAdvice(game));
			}
			return finding;
		}
	}

	std::vector<SiteFinding> inspect_sites(const REL::PeImage& image,
	    std::span<const REL::database::id_offset_entry> table, const CallSites& sites,
	    const REL::Version& advice_version)
	{
		std::vector<SiteFinding> findings;
		for (std::size_t i = 0; i < sites.size(); ++i) {
			findings.push_back(inspect_site(image, table, advice_version, static_cast<int>(i + 1), sites[i]));
		}
		return findings;
	}
}
