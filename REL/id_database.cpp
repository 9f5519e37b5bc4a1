#include "REL/id_database.h"

#include "REL/module.h"
#include "REL/platform.h"
#include "REL/shared_table_lock.h"
#include "REL/shared_table_name.h"
#include "support/deferred_report.h"
#include "support/game_paths.h"
#include "support/log.h"
#include "support/path_query.h"
#include "support/report.h"
#include "support/text.h"

#include <windows.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace REL
{
	namespace
	{
		constexpr DWORD kViewAccess = FILE_MAP_READ | FILE_MAP_WRITE;

		std::uint64_t table_size(std::uint32_t count)
		{
			return std::uint64_t { count } * sizeof(database::id_offset_entry);
		}

		void* map_table(HANDLE mapping, std::uint64_t size)
		{
			return MapViewOfFile(mapping, kViewAccess, 0, 0, static_cast<SIZE_T>(size));
		}

		database::Platform running_platform()
		{
			return database::platform_for(GetModuleHandleA(database::kSteamLibrary) != nullptr);
		}

		[[noreturn]] void stop_reading(const database::status& failed, const std::wstring& filename,
		    const Version& version, database::Platform platform,
		    const std::source_location& site = std::source_location::current())
		{
			const auto report = database::failure_report(
			    failed, wide_to_utf8(filename).value_or("<unknown filename>"), version, platform, site);
			report_and_terminate(report.message, report.site);
		}
	}

	IDDatabase& IDDatabase::get()
	{
		static IDDatabase database;
		return database;
	}

	IDDatabase::~IDDatabase()
	{
		close_mapping();
	}

	void IDDatabase::close_mapping() noexcept
	{
		if (mapping_.view) {
			UnmapViewOfFile(mapping_.view);
			mapping_.view = nullptr;
		}
		if (mapping_.handle) {
			CloseHandle(mapping_.handle);
			mapping_.handle = nullptr;
		}
	}

	std::uint64_t IDDatabase::id2offset(std::uint64_t id)
	{
		if (!loaded_.load(std::memory_order_acquire)) {
			load();
		}
		const auto entry = database::find_id(table_, id);
		if (!entry) {
			report_and_terminate(database::id_not_found_report(id));
		}
		return entry->offset;
	}

	void IDDatabase::load()
	{
		const std::lock_guard lock { load_lock_ };
		if (loaded_.load(std::memory_order_relaxed)) {
			return;
		}
		const auto& game = Module::get();
		const auto platform = running_platform();
		load_file(addresslib_filename(game.version(), platform), game.version(), platform);
		loaded_.store(true, std::memory_order_release);
	}

	std::wstring IDDatabase::addresslib_filename(const Version& game, database::Platform platform)
	{
		std::error_code error;
		auto path = std::filesystem::current_path(error);
		if (error) {
			report_and_terminate("Failed to read the current directory.");
		}
		path /= game_paths::kPluginsFolder;
		path /= database::library_file_name(game, platform);
		if (query_path(path).state != PathQuery::State::present) {
			// The report reads its message as UTF-8, so the path goes in as UTF-8.
			report_and_terminate(database::missing_file_report(wide_to_utf8(path.wstring()).value_or("")));
		}
		return path.wstring();
	}

	void IDDatabase::load_file(const std::wstring& filename, const Version& version, database::Platform platform)
	{
		database::file_source file;
		if (const auto opened = file.open(filename); !opened.ok()) {
			stop_reading(opened, filename, version, platform);
		}
		database::istream_t in { file };
		database::status read;
		try {
			read = read_shared_table(in, version, platform);
		} catch (const DeferredReport& report) {
			report_and_terminate(report.message, report.site);
		}
		if (!read.ok()) {
			stop_reading(read, filename, version, platform);
		}
	}

	database::status IDDatabase::read_shared_table(
	    database::istream_t& in, const Version& version, database::Platform platform)
	{
		// Whatever fails once the lock is taken leaves, by an exception or with a status,
		// with the lock released and an unfinished mapping closed before its report is shown.
		struct SharedTable final : database::table_destination
		{
			IDDatabase& owner;
			const Version& version;
			database::Platform platform;
			std::optional<SharedTableLock> lock;
			std::uint32_t count = 0;
			bool finished = false;

			SharedTable(IDDatabase& database, const Version& game, database::Platform running) :
			    owner(database),
			    version(game),
			    platform(running)
			{
			}
			~SharedTable()
			{
				if (!finished) {
					owner.close_mapping();
				}
			}

			void on_header(const database::header_t& header) override
			{
				if (header.version != version) {
					report_and_terminate(database::version_mismatch_report(header.version));
				}
			}

			std::span<database::id_offset_entry> table_for(const database::header_t& header) override
			{
				const auto mapping_name = utf8_to_wide(shared_table_name(version, platform));
				if (!mapping_name) {
					report_and_terminate("Failed to generate memory map name.");
				}
				const auto lock_name = shared_table_lock_name(version, platform);
				lock.emplace(lock_name);
				count = header.address_count;
				// Another plugin has decoded and sorted the table already, unless it ended
				// while holding the lock: then the table may be unfinished and is built again.
				if (lock->abandoned()) {
					vlog::warn("The lock {} was abandoned by a thread that ended while it loaded the address library: "
					           "the shared table is decoded from the file again",
					    lock_name);
				} else if (owner.attach_table(*mapping_name, count)) {
					return {};
				}
				return owner.create_table(*mapping_name, count);
			}
		} table { *this, version, platform };

		const auto read = database::read_library(in, table);
		if (read.ok()) {
			table_ = { static_cast<const database::id_offset_entry*>(mapping_.view), table.count };
			table.finished = true;
		}
		return read;
	}

	bool IDDatabase::attach_table(const std::wstring& mapping_name, std::uint32_t count)
	{
		mapping_.handle = OpenFileMappingW(kViewAccess, FALSE, mapping_name.c_str());
		if (mapping_.handle) {
			mapping_.view = map_table(mapping_.handle, table_size(count));
		}
		if (!mapping_.view) {
			close_mapping();
		}
		return mapping_.view != nullptr;
	}

	std::span<database::id_offset_entry> IDDatabase::create_table(const std::wstring& mapping_name, std::uint32_t count)
	{
		const auto size = table_size(count);
		mapping_.handle = OpenFileMappingW(kViewAccess, FALSE, mapping_name.c_str());
		if (!mapping_.handle) {
			mapping_.handle = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
			    static_cast<DWORD>(size >> 32), static_cast<DWORD>(size), mapping_name.c_str());
		}
		if (!mapping_.handle) {
			throw DeferredReport { "failed to create shared mapping" };
		}
		mapping_.view = map_table(mapping_.handle, size);
		if (!mapping_.view) {
			throw DeferredReport { "failed to create shared mapping" };
		}
		return { static_cast<database::id_offset_entry*>(mapping_.view), count };
	}
}
