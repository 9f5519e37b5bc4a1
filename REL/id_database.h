#pragma once
// Address-library identifiers to offsets from the game module's base, through
// one decoded table in named shared memory that every plugin using the same
// mapping name shares.
#include "REL/address_library.h"
#include "REL/running_game.h"
#include "REL/shared_table_memory.h"
#include "REL/version.h"
#include "support/error.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace REL
{
	class IDDatabase
	{
	public:
		// The plugin's, on the system's memory and the running game.
		static IDDatabase& get();

		IDDatabase(SharedTableMemory& memory, RunningGame& game) noexcept : memory_(memory), game_(game) {}
		~IDDatabase();
		IDDatabase(const IDDatabase&) = delete;
		IDDatabase& operator=(const IDDatabase&) = delete;

		// The first call loads the table; any failure ends the process.
		std::uint64_t id2offset(std::uint64_t id);
		// The same, but an id the table lacks gives none.
		std::optional<std::uint64_t> find_offset(std::uint64_t id);

		// Loads the table from this file, shared by another plugin or decoded into the
		// shared mapping, for the lookups that follow; once it fails, the lock is
		// released and no mapping is left open.
		Result<void> load_file(const std::filesystem::path& path, const Version& version, database::Platform platform);

	private:
		Result<void> load();
		Result<std::filesystem::path> library_path(const Version& game, database::Platform platform);

		SharedTableMemory& memory_;
		RunningGame& game_;
		std::span<const database::id_offset_entry> table_;
		// The file's, when the shared mapping was made for another table.
		std::vector<database::id_offset_entry> own_table_;
		std::atomic<bool> loaded_ { false };
		std::mutex load_lock_;
	};
}
