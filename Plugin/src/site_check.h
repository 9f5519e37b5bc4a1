#pragma once
// Whether a call site can be patched, and what the hooks report when it cannot:
// shared by the hooks and the tools that predict them.
#include "Plugin/shared/call_sites.h"
#include "REL/segment.h"
#include "REL/version.h"

#include <cstdint>
#include <optional>
#include <string>

// The whole 5-byte call at the address lies in the code segment.
bool LiesInCode(const REL::ModuleSegment& code, std::uint64_t address);

// The byte at the address lies in the code segment.
bool InCode(const REL::ModuleSegment& code, std::uint64_t address);

// What a site that does not fit tells the player to do: on a game version
// other than the plugin's, look for a plugin update.
std::string SiteAdvice(const REL::Version& game);

// On a game version other than the plugin's, the reports ask for a plugin update.
std::string OutsideCodeReport(const CallSite& site, const REL::Version& game);
std::string NotACallReport(const CallSite& site, std::uint8_t opcode, const REL::Version& game);

// Where the relative call of a site whose row names its callee leads.
struct CalleeCheck
{
	// Out of the game's code: another plugin's hook, which chains to the callee
	// as far as anyone can tell, and is patched as the callee would be.
	bool hook = false;
	// Elsewhere in the game's code, or the library lacks the callee's id: this is
	// not the row's call, and nothing may be written.
	std::optional<std::string> report;
};

// The site's call leads to target; callee_offset is the offset of the callee's id
// from the game's base, none where the library does not hold the id. The reports
// name addresses as offsets from the game's base, as the inspector sees them.
CalleeCheck CheckCallee(const REL::ModuleSegment& code, const CallSite& site, std::uint64_t target,
    std::optional<std::uint64_t> callee_offset, const REL::Version& game);
