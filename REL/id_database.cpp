#include "REL/id_database.h"

#include "REL/shared_table_lock.h"
#include "REL/shared_table_name.h"
#include "support/game_paths.h"
#include "support/log.h"
#include "support/report.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace REL
{
	namespace
	{
		void warn_abandoned(const std::string& lock_name, std::string_view outcome)
		{
			vlog::warn("The lock {} was abandoned by a thread that ended while it loaded the address library: {}",
			    lock_name, outcome);
		}

		// Peers read the shared table without the lock, so only the entries that
		// differ from the decoded ones are written; how many did.
		std::size_t bring_up_to_date(
		    std::span<database::id_offset_entry> shared, std::span<const database::id_offset_entry> decoded)
		{
			std::size_t differed = 0;
			for (std::size_t i = 0; i < decoded.size(); ++i) {
				if (shared[i] != decoded[i]) {
					shared[i] = decoded[i];
					++differed;
				}
			}
			return differed;
		}

		constexpr database::id_offset_entry kNoEntry {};

		// All the entries a view's whole pages hold, the table's and any after it.
		std::span<const database::id_offset_entry> entries_in(const SharedTableMemory::View& view)
		{
			return { static_cast<const database::id_offset_entry*>(view.data),
				static_cast<std::size_t>(view.bytes / sizeof(database::id_offset_entry)) };
		}

		// A view's entries up to its last one that is not zero: a table's whole
		// count, unless it is unfinished.
		std::size_t entries_held(const SharedTableMemory::View& view)
		{
			const auto entries = entries_in(view);
			const auto last = std::ranges::find_if(
			    entries.rbegin(), entries.rend(), [](const auto& entry) { return entry != kNoEntry; });
			return static_cast<std::size_t>(entries.rend() - last);
		}

		// Whether a mapping was made for a table of count entries: its view spans
		// as many whole pages, and below a page the content tells, since a page
		// reads as zero past a mapping's end. No entry follows the table, and a
		// table built already ends in an entry that is not zero, its largest id's.
		bool fits(const SharedTableMemory::View& view, std::uint64_t page, std::uint32_t count, bool built)
		{
			const auto size = std::uint64_t { count } * sizeof(database::id_offset_entry);
			if (view.bytes != (size + page - 1) / page * page) {
				return false;
			}
			const auto entries = entries_in(view);
			if (count < entries.size() && entries[count] != kNoEntry) {
				return false;
			}
			return !built || entries[count - 1] != kNoEntry;
		}

		// The table another plugin shared, or this file's, decoded into the shared
		// mapping, both under the named lock; or, when the mapping was made for
		// another table, the file's decoded into a table of this plugin's own.
		// Whatever stops the reading leaves the unfinished mapping closed and then
		// the lock released, before it is reported.
		struct SharedTable final : database::TableDestination
		{
			SharedTableMemory& memory;
			const Version& version;
			database::Platform platform;
			std::string lock_name;
			std::optional<SharedTableLock> lock;
			void* view = nullptr;  // null for a table of this plugin's own
			std::uint32_t count = 0;
			// The file's table, decoded apart: to be compared with a mapping found
			// under an abandoned lock, or as the table of this plugin's own; empty otherwise.
			std::vector<database::id_offset_entry> decoded;
			bool finished = false;

			SharedTable(SharedTableMemory& system, const Version& game, database::Platform running) :
			    memory(system),
			    version(game),
			    platform(running),
			    lock_name(shared_table_lock_name(game, running))
			{
			}
			~SharedTable()
			{
				if (!finished) {
					memory.close_table();
				}
			}
			SharedTable(const SharedTable&) = delete;
			SharedTable& operator=(const SharedTable&) = delete;

			Result<void> on_header(const database::header_t& header) override
			{
				if (header.version != version) {
					return fail(database::version_mismatch_report(header.version));
				}
				return {};
			}

			Result<std::span<database::id_offset_entry>> table_for(const database::header_t& header) override
			{
				const auto mapping_name = wide_object_name(shared_table_name(version, platform));
				if (!mapping_name) {
					return fail("Failed to generate memory map name.");
				}
				auto taken = SharedTableLock::take(memory, lock_name);
				if (!taken) {
					return std::move(taken).error();
				}
				lock.emplace(std::move(*taken));
				count = header.address_count;
				const auto page = memory.page_size();
				if (const auto found = memory.attach_table(*mapping_name); found.data) {
					if (!fits(found, page, count, true)) {
						return table_of_own(found);
					}
					view = found.data;
					if (!lock->abandoned()) {
						// Decoded and sorted by the plugin that shared it.
						return std::span<database::id_offset_entry> {};
					}
					// Its builder ended holding the lock: the table may be unfinished, or
					// complete and read by peers already.
					decoded.resize(count);
					return std::span { decoded };
				}
				const auto made =
				    memory.create_table(*mapping_name, std::uint64_t { count } * sizeof(database::id_offset_entry));
				if (!made.data) {
					return fail("failed to create shared mapping");
				}
				// Another process may have made it meanwhile, without the lock.
				if (!fits(made, page, count, false)) {
					return table_of_own(made);
				}
				if (lock->abandoned()) {
					warn_abandoned(lock_name, "the shared table is decoded from the file again");
				}
				view = made.data;
				return std::span { static_cast<database::id_offset_entry*>(view), count };
			}

			// Its peers read the mapping as the table it was made for, so it is
			// neither used nor written.
			std::span<database::id_offset_entry> table_of_own(const SharedTableMemory::View& mapping)
			{
				const auto held = entries_held(mapping);
				vlog::warn("The shared table {} holds {} {} where the address library file has {}: it was made from "
				           "another file for this game version, or left unfinished. Vantrel leaves it as it is and "
				           "reads the file into a table of its own",
				    shared_table_name(version, platform), held, held == 1 ? "entry" : "entries", count);
				if (lock->abandoned()) {
					warn_abandoned(lock_name, "the shared table does not fit the file, so it is left as it is");
				}
				memory.close_table();
				decoded.resize(count);
				return decoded;
			}

			void on_decoded(bool) override
			{
				if (!view || decoded.empty()) {
					return;
				}
				const auto differed =
				    bring_up_to_date({ static_cast<database::id_offset_entry*>(view), count }, decoded);
				if (differed == 0) {
					warn_abandoned(lock_name,
					    "the shared table already holds the file's complete table, so it is used as it is and "
					    "nothing is written to it");
				} else {
					warn_abandoned(lock_name,
					    fmt::format("the shared table differed from the file in {} of {} entries, which are written "
					                "again from the file",
					        differed, count));
				}
			}
		};
	}

	IDDatabase::~IDDatabase()
	{
		memory_.close_table();
	}

	std::uint64_t IDDatabase::id2offset(std::uint64_t id)
	{
		const auto offset = find_offset(id);
		if (!offset) {
			report_and_terminate(database::id_not_found_report(id));
		}
		return *offset;
	}

	std::optional<std::uint64_t> IDDatabase::find_offset(std::uint64_t id)
	{
		if (!loaded_.load(std::memory_order_acquire)) {
			const std::lock_guard lock { load_lock_ };
			if (!loaded_.load(std::memory_order_relaxed)) {
				if (const auto loaded = load(); !loaded) {
					report_and_terminate(loaded.error().message, loaded.error().site);
				}
			}
		}
		const auto entry = database::find_id(table_, id);
		if (!entry) {
			return std::nullopt;
		}
		return entry->offset;
	}

	Result<void> IDDatabase::load()
	{
		const auto version = game_.version();
		const auto platform = game_.platform();
		auto path = library_path(version, platform);
		if (!path) {
			return std::move(path).error();
		}
		return load_file(*path, version, platform);
	}

	Result<std::filesystem::path> IDDatabase::library_path(const Version& game, database::Platform platform)
	{
		auto folder = game_.install_folder();
		if (!folder) {
			return std::move(folder).error();
		}
		auto path = std::filesystem::path { std::move(folder->wide) };
		path /= game_paths::kPluginsFolder;
		path /= database::library_file_name(game, platform);
		if (!game_.has_file(path)) {
			return fail(database::missing_file_report(game_.utf8_path(path).value_or("")));
		}
		return path;
	}

	Result<void> IDDatabase::load_file(
	    const std::filesystem::path& path, const Version& version, database::Platform platform)
	{
		database::FileSource source;
		if (auto opened = source.open(path); !opened) {
			return opened;
		}
		const auto report_path = game_.utf8_path(path).value_or("<unknown filename>");
		database::istream_t in { source };
		SharedTable table { memory_, version, platform };
		auto read = database::read_library(in, table, { report_path, version, platform });
		if (read) {
			if (table.view) {
				table_ = { static_cast<const database::id_offset_entry*>(table.view), table.count };
			} else {
				own_table_ = std::move(table.decoded);
				table_ = own_table_;
			}
			table.finished = true;
			loaded_.store(true, std::memory_order_release);
		}
		return read;
	}
}
