#include "Plugin/src/settings.h"

#include "Config/config_proxy.h"
#include "support/path_query.h"

DKUtil::Config::detail::Boolean bMO2Compatibility { "bMO2Compatibility", "General" };

namespace
{
	DKUtil::Config::detail::ConfigProxy& SettingsFile()
	{
		static DKUtil::Config::detail::ConfigProxy proxy { "Vantrel.ini" };
		return proxy;
	}
}

void LoadSettings()
{
	auto& config = SettingsFile();
	config.BindSetting(bMO2Compatibility, false);

	// Only a file known to be absent is created. One that cannot be examined is
	// read instead, so the failure is reported and the player's file is never
	// written over.
	auto& parser = config.GetParser();
	if (const auto exists = path_exists(config.GetFilePath()); exists && !*exists) {
		parser.Generate();
		parser.Write({});
	} else {
		parser.Parse(nullptr);
	}
}

const std::string& SettingsFilePath()
{
	return SettingsFile().GetFilePath();
}
