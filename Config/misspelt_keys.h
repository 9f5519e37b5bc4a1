#pragma once
// Keys that differ from a bound key only in letter case, and the store kept
// from merging them with it.
#include "Config/binding_map.h"
#include "Config/ini_store.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DKUtil::Config::detail
{
	// A key line that the store, which ignores letter case, would merge with a bound key.
	struct MisspeltKey
	{
		std::string key;      // as spelled in the file
		std::string section;  // as its header line names it, empty before any section
		std::string_view bound;
	};

	// Loads the text into the store, which merges other spellings with the
	// bound key under the spelling it meets first and keeps the last value of
	// any. A second reading, keeping letter case, lists the lines of other
	// spellings in file order and gives each merged entry back what the
	// exactly spelled lines alone say, so they decide wherever other spellings
	// stand. Nothing when either reading fails.
	std::optional<std::vector<MisspeltKey>> LoadCheckingSpellings(
	    IniStore& store, const std::string& text, const BindingMap& map);
}
