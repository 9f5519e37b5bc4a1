#pragma once
// What the hooks log once the calls are written: a line per patched site, and
// a count that is an error line whenever a site kept its bytes.
#include "Plugin/shared/call_sites.h"
#include "SFSE/patch/trampoline.h"

#include <span>

void LogPatches(const CallSites& sites, std::span<const SFSE::Trampoline::Call> calls,
    std::span<const SFSE::Trampoline::CallWrite> writes);
