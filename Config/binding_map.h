#pragma once
// The settings file's keys and the settings bound to them.
#include "Config/data.h"

#include <string_view>
#include <unordered_map>
#include <utility>

namespace DKUtil::Config::detail
{
	// Key, letter case significant, to the bound setting and the section it was
	// bound under. The views are of the setting's own strings, and the setting
	// outlives the map.
	using BindingMap = std::unordered_map<std::string_view, std::pair<IData*, std::string_view>>;
}
