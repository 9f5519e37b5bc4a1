#pragma once
// What the plugin finds at each of its seven call sites in a game file.
#include "Plugin/shared/call_sites.h"
#include "Plugin/shared/row_choice.h"
#include "REL/address_library.h"
#include "REL/pe_image.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace inspect
{
	struct SiteFinding
	{
		int number = 0;
		CallSite site {};
		bool id_found = false;
		std::uint64_t rva = 0;
		std::optional<std::uint64_t> file_offset;
		std::optional<std::array<std::uint8_t, 5>> bytes;  // as mapped, where all five lie in a section
		bool in_code = false;
		bool relative_call = false;
		std::uint64_t target_rva = 0;  // where the call leads, for a relative call in the code
		bool target_in_code = false;
		std::optional<std::string> report;  // what the plugin would end the game with at this site
	};

	// The table is sorted by id, as the plugin's is. The sites are the chosen
	// row's, and the choice picks the reports' advice.
	// Stricter than the plugin, a call must lead into the game's code: in
	// memory another plugin may have turned it to a stub of its own, in the
	// file nothing has. Where the row names the callee, it must be that one.
	std::vector<SiteFinding> inspect_sites(
	    const REL::PeImage& image, std::span<const REL::database::id_offset_entry> table, const RowChoice& choice);
}
