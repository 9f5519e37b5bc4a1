#pragma once
// The plugin's one setting and its loading at preload.
#include "Config/data.h"

#include <string>

// The Data folder guard's switch: "bMO2Compatibility" under "General" in
// Data\SFSE\Plugins\Vantrel.ini. False until the file sets it at preload.
extern DKUtil::Config::detail::Boolean bMO2Compatibility;

// Reads the settings file, or creates it holding the defaults when there is none.
void LoadSettings();

// The settings file, relative to the install folder.
const std::string& SettingsFilePath();
