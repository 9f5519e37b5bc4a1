#pragma once
// Whether a call site can be patched, and what the hooks report when it cannot:
// shared by the hooks and the tools that predict them.
#include "Plugin/shared/call_sites.h"
#include "Plugin/shared/row_choice.h"
#include "REL/segment.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The instruction at a site, as the game has it there.
struct SiteCall
{
	std::uint8_t opcode;
	std::optional<std::uint64_t> target;  // where it leads, for a relative call
};

inline constexpr std::size_t kSiteCallSize = 5;

// The call at the address, read from its five bytes.
SiteCall ReadSiteCall(std::uint64_t address, const std::array<std::uint8_t, kSiteCallSize>& bytes);

// The whole 5-byte call at the address lies in the code segment.
bool LiesInCode(const REL::ModuleSegment& code, std::uint64_t address);

// The byte at the address lies in the code segment.
bool InCode(const REL::ModuleSegment& code, std::uint64_t address);

// What a site that does not fit tells the player to do: on a game without a
// row of its own, look for a plugin update.
std::string SiteAdvice(const RowChoice& choice);

std::string OutsideCodeReport(const CallSite& site, const RowChoice& choice);
std::string NotACallReport(const CallSite& site, std::uint8_t opcode, const RowChoice& choice);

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
    std::optional<std::uint64_t> callee_offset, const RowChoice& choice);
