#pragma once
// Reading address library files (format 2): the stream, the header and the
// table entries the records decode into. No platform calls.
#include "REL/Version.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ios>
#include <memory>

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
	};
	static_assert(sizeof(id_offset_entry) == 16);
	static_assert(offsetof(id_offset_entry, id) == 0);
	static_assert(offsetof(id_offset_entry, offset) == 8);

	// A binary input stream over a file, read in large blocks. Every short read
	// raises std::ios_base::failure, whether the file ended or reading failed.
	class istream_t
	{
	public:
		istream_t(const std::filesystem::path& path, std::ios_base::openmode mode);

		template <class T>
		T read()
		{
			T value;
			if (static_cast<std::size_t>(_end - _next) >= sizeof value) [[likely]] {
				std::memcpy(&value, _next, sizeof value);
				_next += sizeof value;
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
			if (static_cast<std::size_t>(_end - _next) >= count) [[likely]] {
				const auto* bytes = reinterpret_cast<const unsigned char*>(_next);
				_next += count;
				return bytes;
			}
			read_slow(_staging, count);
			return reinterpret_cast<const unsigned char*>(_staging);
		}

		void skip(std::size_t count);

		// The bytes of the file not yet read.
		[[nodiscard]] std::uint64_t remaining() const noexcept
		{
			return _unread + static_cast<std::uint64_t>(_end - _next);
		}

	private:
		void read_slow(void* destination, std::size_t count);
		void refill();

		std::filebuf _file;
		std::uint64_t _unread { 0 };  // in the file, past the block
		std::unique_ptr<char[]> _block;
		const char* _next { nullptr };
		const char* _end { nullptr };
		char _staging[kMaxTake + kTail] {};
	};

	// Malformed content that cannot be read past: raised as the stream's own
	// error, so it is reported like a premature end.
	[[noreturn]] void raise_malformed(const char* what);

	struct header_t
	{
		// Reads the fields in file order and checks the format.
		void read(istream_t& in);

		char name[20] {};  // at most 19 bytes of the file's name, zero-terminated
		Version version;
		std::int32_t pointer_size { 0 };
		std::uint32_t address_count { 0 };
	};

	// Raises the stream's error for a count of zero, or one that the rest of the
	// file cannot hold at a byte per record: before any memory is set aside for
	// the records, from a stream that stands just after the header.
	void check_record_count(const header_t& header, const istream_t& in);
}
