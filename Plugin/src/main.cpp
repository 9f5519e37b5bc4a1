#include "Plugin/shared/call_sites.h"
#include "Plugin/shared/plugin_info.h"
#include "Plugin/src/data_folder_guard.h"
#include "Plugin/src/game_root.h"
#include "Plugin/src/hooks.h"
#include "Plugin/src/settings.h"
#include "SFSE/api.h"
#include "SFSE/default_trampoline.h"
#include "SFSE/interfaces.h"
#include "SFSE/plugin_version_data.h"
#include "support/log.h"
#include "support/log_setup.h"

#include <algorithm>

namespace
{
	constexpr SFSE::PluginVersionData MakeVersionRecord()
	{
		SFSE::PluginVersionData record {};
		record.dataVersion = 1;
		record.pluginVersion = REL::Version { static_cast<std::uint16_t>(Plugin::kVersion), 0, 0, 0 }.pack();
		std::ranges::copy(Plugin::kName, record.pluginName);
		std::ranges::copy(std::string_view { "Vantrel developers" }, record.author);
		record.addressIndependence = SFSE::PluginVersionData::kAddressLibrary;
		record.structureCompatibility = 5;
		record.compatibleVersions[0] = kMadeForGame.pack();
		return record;
	}

	void OnHostMessage(SFSE::MessagingInterface::Message* message) noexcept
	{
		// An empty root means the plugin is inactive: the game keeps its own paths.
		if (message->type == 0 && !GameRootPath().empty()) {
			InstallHooks();
		}
	}
}

extern "C" [[gnu::used]] const SFSE::PluginVersionData SFSEPlugin_Version = MakeVersionRecord();

// The host unloads a plugin whose preload answers false, and never calls its load.
extern "C" bool SFSEPlugin_Preload(const SFSE::LoadInterface* a_sfse) noexcept
{
	SFSE::Init(a_sfse);
	DKUtil::Logger::Init(Plugin::kName, Plugin::kVersionText);
	vlog::info("{} v{} preloaded", Plugin::kName, Plugin::kVersion);

	LoadSettings();
	// Without the hooks the My Games Data folder still loads, so the guard has nothing to protect.
	if (CaptureGameRootPath()) {
		RunDataFolderGuard(bMO2Compatibility.GetData(), SettingsFilePath());
	}
	return true;
}

extern "C" bool SFSEPlugin_Load(const SFSE::LoadInterface*) noexcept
{
	vlog::info("{} v{} loaded", Plugin::kName, Plugin::kVersion);
	SFSE::alloc_trampoline(128);
	SFSE::MessagingInterface::RegisterListener("SFSE", OnHostMessage);
	return true;
}
