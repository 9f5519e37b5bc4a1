#pragma once
// Address-library identifiers to offsets from the game module's base, through
// one decoded table in named shared memory that every plugin using the same
// mapping name shares.
#include "REL/address_library.h"
#include "REL/version.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

namespace REL
{
	class IDDatabase
	{
	public:
		static IDDatabase& get();

		// The first call loads the table; any failure ends the process.
		std::uint64_t id2offset(std::uint64_t id);

		IDDatabase(const IDDatabase&) = delete;
		IDDatabase& operator=(const IDDatabase&) = delete;

	private:
		IDDatabase() = default;
		~IDDatabase();

		void load();
		static std::wstring addresslib_filename(const Version& game, database::Platform platform);
		// Returns once the table is ready; any failure ends the process.
		void load_file(const std::wstring& filename, const Version& version, database::Platform platform);
		// Under the named lock: the table another plugin shared, or this file's, decoded and sorted.
		database::status read_shared_table(
		    database::istream_t& in, const Version& version, database::Platform platform);
		// Maps the table another plugin shared; false, with nothing left open, when there is none.
		bool attach_table(const std::wstring& mapping_name, std::uint32_t count);
		// A mapping of this process for the table to be decoded into.
		std::span<database::id_offset_entry> create_table(const std::wstring& mapping_name, std::uint32_t count);
		void close_mapping() noexcept;

		struct shared_mapping
		{
			void* handle { nullptr };
			void* view { nullptr };
		};

		shared_mapping mapping_;
		std::span<const database::id_offset_entry> table_;
		std::atomic<bool> loaded_ { false };
		std::mutex load_lock_;
	};
}
