#pragma once
// The rows of call sites a plugin build chooses from: in the shipped plugin the
// shipped table, in a test's build one more row. They lie in a section of their
// own, so that the tests can read which rows a built DLL holds.
#include "Plugin/shared/call_sites.h"

#define VANTREL_ROWS_SECTION ".vrows"

// The tests count a DLL's rows by this size.
static_assert(sizeof(CallSiteRow) == 184);

CallSiteRows PluginCallSiteRows();
