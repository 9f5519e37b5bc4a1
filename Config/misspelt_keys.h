#pragma once
// Finds the settings text's lines whose key differs from a bound key only in letter case.
#include "Config/binding_map.h"

#include <string>
#include <string_view>
#include <vector>

namespace DKUtil::Config::detail
{
	// A key line that the store, which ignores letter case, would merge with a bound key.
	struct MisspeltKey
	{
		std::string key;      // as spelled in the file
		std::string section;  // the section it stands under, empty before any section
		std::string_view bound;
	};

	struct SpellingChecked
	{
		std::string text;  // the text with those lines blanked
		std::vector<MisspeltKey> misspelt;
	};

	// Reads lines as the store does: a key line is one that is neither a
	// comment nor a section header and holds "=". Removing the misspelt lines
	// before the store sees them lets the exactly spelled key decide, whichever
	// spelling comes first or last.
	SpellingChecked DropMisspeltKeys(std::string_view text, const BindingMap& map);
}
