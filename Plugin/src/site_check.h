#pragma once
// Whether a call site can be patched, and what the hooks report when it cannot:
// shared by the hooks and the tools that predict them.
#include "Plugin/shared/call_sites.h"
#include "REL/segment.h"
#include "REL/version.h"

#include <cstdint>
#include <string>

// The whole 5-byte call at the address lies in the code segment.
bool LiesInCode(const REL::ModuleSegment& code, std::uint64_t address);

// What a site that does not fit tells the player to do: on a game version
// other than the plugin's, look for a plugin update.
std::string SiteAdvice(const REL::Version& game);

// On a game version other than the plugin's, the reports ask for a plugin update.
std::string OutsideCodeReport(const CallSite& site, const REL::Version& game);
std::string NotACallReport(const CallSite& site, std::uint8_t opcode, const REL::Version& game);
