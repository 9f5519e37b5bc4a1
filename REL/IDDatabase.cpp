/*
 * Turns address-library ids into offsets through one sorted table, loaded on the first lookup and
 * kept for the life of the process. Loading finds the file for the game's version and platform,
 * reads its header, then under a named mutex either attaches to a table already in shared memory
 * or creates the mapping and decodes the records into it. A lock inside the process admits one
 * loading thread, and an atomic flag lets later lookups read the table without locking. The
 * failures checked for here are reported and end the process.
 */
#include "REL/IDDatabase.h"

#include "REL/Module.h"
#include "REL/database_reports.h"
#include "REL/id_table.h"
#include "support/path_query.h"
#include "support/report.h"
#include "support/text.h"

#include <windows.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace REL
{
	namespace
	{
		constexpr DWORD kViewAccess = FILE_MAP_READ | FILE_MAP_WRITE;

		// Held around attaching or building, so that a plugin never sees another's
		// table before it is decoded and sorted. Named after the mapping.
		class SharedTableLock
		{
		public:
			// CreateMutexW opens the mutex if the name exists already, so plugins that form the
			// same name wait on one object. held() stays false when it cannot be created or waited
			// for.
			explicit SharedTableLock(const std::wstring& mapping_name) :
			    _mutex(CreateMutexW(nullptr, FALSE, (mapping_name + L"-lock").c_str()))
			{
				// An abandoned mutex is still owned: its builder's process has ended, and its mapping with it.
				if (_mutex) {
					const auto wait = WaitForSingleObject(_mutex, INFINITE);
					_held = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
				}
			}
			~SharedTableLock()
			{
				// Closing the handle would not give up ownership, so the release comes first.
				if (_held) {
					ReleaseMutex(_mutex);
				}
				if (_mutex) {
					CloseHandle(_mutex);
				}
			}
			SharedTableLock(const SharedTableLock&) = delete;
			SharedTableLock& operator=(const SharedTableLock&) = delete;

			[[nodiscard]] bool held() const noexcept { return _held; }

		private:
			HANDLE _mutex;
			bool _held { false };
		};

		void* map_table(HANDLE mapping, std::uint64_t size)
		{
			return MapViewOfFile(mapping, kViewAccess, 0, 0, static_cast<SIZE_T>(size));
		}
	}

	IDDatabase& IDDatabase::get()
	{
		static IDDatabase database;
		return database;
	}

	// Windows keeps the named mapping while a view or handle to it remains, so closing ours leaves
	// another plugin's table in place.
	IDDatabase::~IDDatabase()
	{
		if (_mapping.view) {
			UnmapViewOfFile(_mapping.view);
		}
		if (_mapping.handle) {
			CloseHandle(_mapping.handle);
		}
	}

	std::uint64_t IDDatabase::id2offset(std::uint64_t id)
	{
		// Pairs with the release store in load(): a thread that sees true also sees the finished
		// _table.
		if (!_loaded.load(std::memory_order_acquire)) {
			load();
		}
		const auto entry = database::find_id(_table, id);
		if (!entry) {
			report_and_terminate(database::id_not_found_report(id));
		}
		return entry->offset;
	}

	void IDDatabase::load()
	{
		const std::lock_guard lock { _load_lock };
		// A thread that waited for the lock finds the table loaded here; the lock already orders
		// the memory, so relaxed is enough.
		if (_loaded.load(std::memory_order_relaxed)) {
			return;
		}
		const auto& game = Module::get();
		// Must run before load_file: it also sets _platform and _is_steam, which go into the
		// mapping name and the report.
		const auto filename = addresslib_filename();
		load_file(filename, game.version());
		_loaded.store(true, std::memory_order_release);
	}

	std::wstring IDDatabase::addresslib_filename()
	{
		std::error_code error;
		auto path = std::filesystem::current_path(error);
		if (error) {
			report_and_terminate("Failed to read the current directory.");
		}
		if (GetModuleHandleW(L"steam_api64")) {
			_platform = 0;
			_is_steam = true;
		} else {
			_platform = 1;
		}
		path /= "Data\\SFSE\\Plugins";
		path /= database::library_file_name(Module::get().version(), _is_steam);
		if (query_path(path).state != PathQuery::State::present) {
			// The report reads its message as UTF-8, so the path goes in as UTF-8.
			report_and_terminate(database::missing_file_report(wide_to_utf8(path.wstring()).value_or("")));
		}
		return path.wstring();
	}

	bool IDDatabase::load_file(const std::wstring& filename, const Version& version)
	{
		// Held until the table is complete, and through any report about this
		// file, so a plugin waiting to attach never sees a partial table.
		std::optional<SharedTableLock> lock;
		try {
			database::istream_t in { filename, std::ios::in | std::ios::binary };
			database::header_t header;
			header.read(in);
			if (header.version != version) {
				report_and_terminate(database::version_mismatch_report(header.version));
			}

			const auto mapping_name = utf8_to_wide(
			    fmt::format("CommonLibSF-Offsets-v{}-{}-{}", database::kFormatVersion, version.string("-"), _platform));
			if (!mapping_name) {
				report_and_terminate("Failed to generate memory map name.");
			}
			const std::uint64_t size = std::uint64_t { header.address_count } * sizeof(database::id_offset_entry);

			lock.emplace(*mapping_name);
			if (!lock->held()) {
				report_and_terminate("failed to create shared mapping");
			}

			// Another plugin has decoded and sorted the table already.
			_mapping.handle = OpenFileMappingW(kViewAccess, FALSE, mapping_name->c_str());
			if (_mapping.handle) {
				_mapping.view = map_table(_mapping.handle, size);
			}
			if (_mapping.view) {
				_table = { static_cast<const database::id_offset_entry*>(_mapping.view), header.address_count };
				return true;
			}
			// Closed and cleared before the next attempt, which would otherwise overwrite the
			// handle and leak it.
			if (_mapping.handle) {
				CloseHandle(_mapping.handle);
				_mapping.handle = nullptr;
			}

			_mapping.handle = OpenFileMappingW(kViewAccess, FALSE, mapping_name->c_str());
			if (!_mapping.handle) {
				// INVALID_HANDLE_VALUE backs the mapping with the paging file. The size goes in as
				// its high and low 32 bits: 1,000,000 entries of 16 bytes give 0 and 16,000,000.
				_mapping.handle = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
				    static_cast<DWORD>(size >> 32), static_cast<DWORD>(size), mapping_name->c_str());
			}
			if (!_mapping.handle) {
				report_and_terminate("failed to create shared mapping");
			}
			_mapping.view = map_table(_mapping.handle, size);
			if (!_mapping.view) {
				report_and_terminate("failed to create shared mapping");
			}
			const std::span table { static_cast<database::id_offset_entry*>(_mapping.view), header.address_count };
			// False means the ids were out of order, not that decoding failed; find_id does a
			// binary search and needs them sorted.
			if (!unpack_file(in, header, table)) {
				std::ranges::sort(table, {}, &database::id_offset_entry::id);
			}
			_table = table;
			return true;
		} catch (const std::system_error&) {
			report_and_terminate(database::locate_failure_report(
			    wide_to_utf8(filename).value_or("<unknown filename>"), version, _is_steam));
		}
	}
}
