#pragma once
// Whether a call site can be patched, and what the hooks report when it cannot:
// shared by the hooks and the tools that predict them.
#include "Plugin/src/call_sites.h"
#include "REL/Segment.h"

#include <cstdint>
#include <string>

// The whole 5-byte call at the address lies in the code segment.
bool lies_in_code(const REL::ModuleSegment& code, std::uint64_t address);

std::string outside_code_report(const CallSite& site);
std::string not_a_call_report(const CallSite& site, std::uint8_t opcode);
