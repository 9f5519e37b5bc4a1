#pragma once
// Address-library identifiers to offsets from the game module's base, through
// one decoded table in named shared memory that every plugin using the same
// mapping name shares.
#include "REL/Version.h"
#include "REL/database.h"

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

		// Decodes the header's address_count records, from a stream that stands
		// just after the header, into the table (which holds that many entries),
		// in file order. True when the ids came in ascending order, as files
		// normally have them, so the table needs no sort. An id code above 7
		// raises DeferredReport "unhandled type".
		static bool unpack_file(
		    database::istream_t& in, const database::header_t& header, std::span<database::id_offset_entry> table);

		IDDatabase(const IDDatabase&) = delete;
		IDDatabase& operator=(const IDDatabase&) = delete;

	private:
		IDDatabase() = default;
		~IDDatabase();

		void load();
		std::wstring addresslib_filename();
		bool load_file(const std::wstring& filename, const Version& version);
		// Under the named lock: the table another plugin shared, or this file's, decoded and sorted.
		void attach_or_build(database::istream_t& in, const database::header_t& header,
		    const std::wstring& mapping_name, const std::string& lock_name);
		void close_mapping() noexcept;

		struct shared_mapping
		{
			void* handle { nullptr };
			void* view { nullptr };
		};

		shared_mapping _mapping;
		std::span<const database::id_offset_entry> _table;
		std::atomic<bool> _loaded { false };
		std::mutex _load_lock;
		std::int32_t _platform { -1 };
		bool _is_steam { false };
	};
}
