#pragma once
// The script extender side of the stand-in: its load interface, interface
// records, listener registry, branch pool and message delivery, laid out as
// the host publishes them, and its check of a plugin before any plugin runs.
#include "SFSE/plugin_version_data.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host
{
	// What the host answers a plugin with, steered by the command line.
	struct Answers
	{
		std::vector<std::uint32_t> missing;               // query ids answered with null
		std::map<std::uint32_t, std::uint32_t> versions;  // record version per id
		bool refuse_listener = false;
	};

	// The 64 KiB branch pool directly below the game image, made before any plugin loads; false if it cannot be.
	bool create_branch_pool();
	// An earlier plugin (handle 0) takes all but the given number of bytes of the pool.
	void fill_branch_pool(std::uint64_t left);
	// An earlier plugin (handle 0) takes the given number of bytes of the pool.
	unsigned char* take_from_branch_pool(std::uint64_t size);

	// The load interface handed to preload and load; handle is the plugin handle it reports.
	const void* make_load_interface(const Answers& answers, std::uint32_t handle);

	// Delivers a message of the given type from "SFSE" to the registered listener, if any.
	void deliver(std::uint32_t type);

	// The real host's check of a plugin before any plugin runs: one that declares
	// the address library needs Data\SFSE\Plugins\versionlib-M-m-p-0.bin in the
	// install folder, the Steam name on every platform. That file's name below the
	// install folder when it does not open, else none.
	std::optional<std::string> missing_address_library(
	    const SFSE::PluginVersionData& record, const std::filesystem::path& install_folder);

	// What the host writes for a plugin it disabled so.
	inline constexpr char kNeedsAddressLibrary[] = "disabled, address library needs to be updated";

	// The host's own prompt for that plugin, before the game goes on without it.
	void show_disabled(std::string_view plugin, std::string_view missing_file);
}
