/*
 * Words the warning from the running game's version and the made-for row's; whether the two differ
 * is left to the caller.
 */
#include "Plugin/shared/version_warning.h"

#include "Plugin/shared/call_sites.h"

#include <fmt/format.h>

std::string VersionWarning(const REL::Version& game)
{
	return fmt::format("This game is version {}, but Vantrel was made for game version {}; the game may not work "
	                   "with it. Look for a Vantrel update for game version {}.",
	    game.string("."), kMadeForRow.game.string("."), game.string("."));
}
