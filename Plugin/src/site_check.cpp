#include "Plugin/src/site_check.h"

#include "SFSE/BranchLayout.h"

#include <fmt/format.h>

bool lies_in_code(const REL::ModuleSegment& code, std::uint64_t address)
{
	constexpr auto kSize = sizeof(SFSE::CallPatch);
	return code.size >= kSize && address >= code.address && address - code.address <= code.size - kSize;
}

std::string outside_code_report(const CallSite& site)
{
	return fmt::format("Patch site {}+{} lies outside the game's code; the address library does not match this game.",
	    site.id, site.offset);
}

std::string not_a_call_report(const CallSite& site, std::uint8_t opcode)
{
	return fmt::format("Patch site {}+{} does not hold a relative call (found byte 0x{:02X}); the address library "
	                   "does not match this game.",
	    site.id, site.offset, opcode);
}
