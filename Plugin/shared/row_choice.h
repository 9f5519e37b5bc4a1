#pragma once
// Which row of call sites the running game gets, and what the hooks and the
// inspector say about it.
#include "Plugin/shared/call_sites.h"
#include "REL/platform.h"
#include "REL/version.h"

#include <optional>
#include <string>

struct RowChoice
{
	enum class Kind
	{
		made_for,  // the game is the one Vantrel was made for
		ported,    // another row is the game's own
		none,      // no row is the game's: the made-for row, with the version warning
	};

	Kind kind;
	const CallSiteRow& row;
	REL::Version game;
};

RowChoice ChooseRow(const CallSiteRows& rows, const REL::Version& game, REL::database::Platform platform);

// How a row names its game: "1.10.31.0 (Steam and Microsoft Store)".
std::string RowName(const REL::Version& game, const std::optional<REL::database::Platform>& platform);

// The warning for a game without a row of its own.
std::optional<std::string> VersionWarning(const RowChoice& choice);

// The note naming a ported row.
std::optional<std::string> PortedRowNote(const RowChoice& choice);
