#pragma once
// The plugin's write seen from the game's threads: at each of the plugin's first
// two serialisations, seven threads, one per site, call their sites and meet the
// breakpoints, and the plugin goes on only once a handler of the stand-in's,
// ahead of the plugin's, has seen them all; one more is held in that handler
// until message 0 has returned. A handler of the stand-in's ahead of the
// plugin's from before the load, that answers every breakpoint itself. And
// breakpoints that are not the plugin's: one in the stand-in's own code and one
// it sets at a site after the patch.
namespace breakpoints
{
	// At each of the plugin's serialisations, before the system's (plugin_calls chains it there).
	void meet_at_serialisation();
	// After message 0: lets the late thread go, waits for every thread, and writes
	// what each window saw and what each call got.
	void note_meetings();

	// Before the load: first in the list, it makes every thread at a breakpoint try
	// the instruction again, and counts those at the sites.
	void answer_all_first();
	// After the messages: "own first handler: N breakpoints at the sites".
	void note_answered();

	// After message 0: raises both foreign breakpoints, the one at the site given,
	// under a handler of the stand-in's, last in the list, and writes which handler
	// got each.
	void raise_foreign(int site);
}
