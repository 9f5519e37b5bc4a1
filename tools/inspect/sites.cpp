#include "tools/inspect/sites.h"

#include "Plugin/src/site_check.h"
#include "REL/address_library.h"
#include "SFSE/branch_layout.h"

#include <cstring>

namespace inspect
{
	namespace
	{
		SiteFinding inspect_site(const PeImage& image, std::span<const REL::database::id_offset_entry> table,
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
			if (const auto bytes = image.mapped(finding.rva, sizeof(SFSE::CallPatch))) {
				finding.bytes.emplace();
				std::memcpy(finding.bytes->data(), bytes->data(), bytes->size());
			}
			finding.in_code = LiesInCode(image.code(), finding.rva);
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
			finding.target_rva = SFSE::branch_target(finding.rva, call.displacement);
			return finding;
		}
	}

	std::vector<SiteFinding> inspect_sites(
	    const PeImage& image, std::span<const REL::database::id_offset_entry> table, const REL::Version& game)
	{
		std::vector<SiteFinding> findings;
		for (std::size_t i = 0; i < kMadeForRow.sites.size(); ++i) {
			findings.push_back(inspect_site(image, table, game, static_cast<int>(i + 1), kMadeForRow.sites[i]));
		}
		return findings;
	}
}
