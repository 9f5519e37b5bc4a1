#pragma once
// The script extender side of the stand-in: its load interface, interface
// records, listener registry, branch pool and message delivery, laid out as
// the host publishes them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace host
{
	struct Scenario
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
	const void* make_load_interface(const Scenario& scenario, std::uint32_t handle);

	// Delivers a message of the given type from "SFSE" to the registered listener, if any.
	void deliver(std::uint32_t type);
}
