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
		database::status attach_or_build(database::istream_t& in, const database::header_t& header,
		    const std::wstring& mapping_name, const std::string& lock_name);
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
