#pragma once
// The address library file (format 2) in one place: the bytes it is read from, its header, its records, the
// sorted table they decode into, and what loading says for each way reading stops. No platform calls.
#include "REL/platform.h"
#include "REL/version.h"
#include "support/error.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace REL::database
{
	static_assert(std::endian::native == std::endian::little, "file fields are copied as they lie");

	inline constexpr std::int32_t kFormatVersion = 2;

	// One entry of the shared table; other plugins read this layout.
	// Bytes: id (u64 LE) | offset (u64 LE)
	struct id_offset_entry
	{
		std::uint64_t id;
		std::uint64_t offset;

		friend constexpr bool operator==(const id_offset_entry&, const id_offset_entry&) = default;
	};
	static_assert(sizeof(id_offset_entry) == 16);
	static_assert(offsetof(id_offset_entry, id) == 0);
	static_assert(offsetof(id_offset_entry, offset) == 8);

	// The library a reading is for, as its reports name it; the path in UTF-8, as
	// the report reads its message.
	struct LibraryFile
	{
		std::string_view path;
		Version game;
		Platform platform;
	};

	// Where the reader's bytes come from.
	class ByteSource
	{
	public:
		virtual ~ByteSource() = default;
		// All the bytes, read or not.
		[[nodiscard]] virtual std::uint64_t size() const noexcept = 0;
		// Copies up to count of the next bytes; how many, 0 once they end or cannot be read.
		virtual std::size_t read(char* into, std::size_t count) = 0;
	};

	// What loading says when the file does not open, a folder in its place included.
	inline constexpr std::string_view kOpenFailedReport = "failed to open address library file";

	// A file's bytes, shared with any other reader or writer of the file.
	class FileSource final : public ByteSource
	{
	public:
		// A file whose size cannot be read is left without bytes, so reading it ends early.
		Result<void> open(const std::filesystem::path& path);
		[[nodiscard]] std::uint64_t size() const noexcept override { return size_; }
		std::size_t read(char* into, std::size_t count) override;

	private:
		std::filebuf file_;
		std::uint64_t size_ { 0 };
	};

	// Bytes already in memory, which outlive the reader.
	class MemorySource final : public ByteSource
	{
	public:
		explicit MemorySource(std::string_view bytes) noexcept : bytes_(bytes), size_(bytes.size()) {}
		[[nodiscard]] std::uint64_t size() const noexcept override { return size_; }
		std::size_t read(char* into, std::size_t count) override;

	private:
		std::string_view bytes_;  // not yet read
		std::uint64_t size_;
	};

	// Reads a source in large blocks. The first short read sets ended(); from
	// then on every read gives zeros, so a run of reads needs one check at its end.
	class istream_t
	{
	public:
		explicit istream_t(ByteSource& source);

		template <class T>
		T read()
		{
			T value;
			if (static_cast<std::size_t>(end_ - next_) >= sizeof value) [[likely]] {
				std::memcpy(&value, next_, sizeof value);
				next_ += sizeof value;
			} else {
				read_slow(&value, sizeof value);
			}
			return value;
		}

		// The next count bytes, at most kMaxTake, consumed. At least kTail readable
		// bytes follow them, so a field can be loaded whole and cut to its width.
		static constexpr std::size_t kMaxTake = 16;
		static constexpr std::size_t kTail = 8;
		const unsigned char* take(std::size_t count)
		{
			if (static_cast<std::size_t>(end_ - next_) >= count) [[likely]] {
				const auto* bytes = reinterpret_cast<const unsigned char*>(next_);
				next_ += count;
				return bytes;
			}
			read_slow(staging_, count);
			return reinterpret_cast<const unsigned char*>(staging_);
		}

		void skip(std::size_t count);

		// The source's bytes not yet read.
		[[nodiscard]] std::uint64_t remaining() const noexcept
		{
			return unread_ + static_cast<std::uint64_t>(end_ - next_);
		}

		[[nodiscard]] bool ended() const noexcept { return ended_; }

	private:
		void read_slow(void* destination, std::size_t count);
		bool refill();

		ByteSource& source_;
		std::uint64_t unread_;  // in the source, past the block
		std::unique_ptr<char[]> block_;
		const char* next_ { nullptr };
		const char* end_ { nullptr };
		bool ended_ { false };
		char staging_[kMaxTake + kTail] {};
	};

	struct header_t
	{
		char name[20] {};  // at most 19 bytes of the file's name, zero-terminated
		Version version;
		std::int32_t pointer_size { 0 };
		std::uint32_t address_count { 0 };
	};

	// Why a file does not read, beyond the player's text: the reports name only
	// their own checks, the others read as "not the library for this game".
	enum class Fault
	{
		ends_in_header,
		negative_name_length,
		no_records,
		count_past_end,  // more records than the rest of the file holds at a byte each
		ends_in_records,
		scaled_without_pointer_size,
		unknown_type,
	};

	// What read_library decodes into. In file order it is told the header, asked
	// for the table and told how the ids came.
	class TableDestination
	{
	public:
		// The header, read in full and of this format, before its count is checked;
		// an Error stops the reading with it.
		virtual Result<void> on_header(const header_t&) { return {}; }
		// Room for exactly header.address_count entries, a count that passed its
		// check; or an empty span when the table is there already, so nothing is
		// decoded; or the Error that stops the reading.
		virtual Result<std::span<id_offset_entry>> table_for(const header_t& header) = 0;
		// The table is decoded and sorted by id; true when the ids came ascending,
		// as files normally have them, so it needed no sort.
		virtual void on_decoded(bool) {}
		// Why the reading stops, just before it returns its Error.
		virtual void on_fault(Fault) {}

	protected:
		~TableDestination() = default;
	};

	// A table of its own in memory, with all that was read for it: what the
	// inspector and the tests keep of a reading.
	struct OwnedTable final : TableDestination
	{
		header_t header;
		bool header_read = false;
		std::vector<id_offset_entry> table;
		bool in_order = false;
		std::optional<Fault> fault;

		Result<void> on_header(const header_t& read) override;
		Result<std::span<id_offset_entry>> table_for(const header_t& read) override;
		void on_decoded(bool came_in_order) override { in_order = came_in_order; }
		void on_fault(Fault why) override { fault = why; }
	};

	// Reads a library file from a reader that stands at its first byte: the
	// header, its count (refused when zero, or more than the rest of the source
	// holds at a byte per record, before any memory is set aside), then the
	// records into the destination's table, sorted by id unless they came in order.
	// Its own checks name themselves for an unsupported format and an unhandled
	// type; any other fault means this is not the file for the game, told at the
	// loader's site with the file's path, the game version and the platform.
	Result<void> read_library(istream_t& in, TableDestination& destination, const LibraryFile& file,
	    const std::source_location& loader = std::source_location::current());

	// The entry with exactly this id in a table sorted by id, or null: no lock, no allocation.
	[[nodiscard]] inline const id_offset_entry* find_id(
	    std::span<const id_offset_entry> table, std::uint64_t id) noexcept
	{
		const auto found = std::ranges::lower_bound(table, id, {}, &id_offset_entry::id);
		return found != table.end() && found->id == id ? &*found : nullptr;
	}

	// versionlib-1-10-31-0.bin for a Steam build, versionlib-1-10-31-0-1.bin for any other.
	std::string library_file_name(const Version& game, Platform platform);

	// What loading says when it stops; paths are UTF-8, as the report reads its message.
	std::string missing_file_report(std::string_view path);
	std::string version_mismatch_report(const Version& read_in);
	std::string id_not_found_report(std::uint64_t id);
}
