#pragma once
// Writes address library files (format 2) for the tests, the benchmark and the
// stand-in games: good ones that use every id and offset code and the scale
// flag, in any entry order, and bad ones built from the same pieces.
#include "Plugin/game_version.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace addrlib_writer
{
	struct Entry
	{
		std::uint64_t id;
		std::uint64_t offset;
		friend bool operator==(const Entry&, const Entry&) = default;
	};

	struct Header
	{
		std::int32_t format = 2;
		std::array<std::int32_t, 4> version { VANTREL_GAME_VERSION_PARTS };
		std::string name = "vantrel test";
		std::int32_t pointer_size = 8;
	};

	// Appends the value's little-endian bytes.
	template <class T>
	void append(std::string& out, T value)
	{
		for (std::size_t i = 0; i < sizeof value; ++i) {
			out += static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i) & 0xFF);
		}
	}

	// The header's bytes; the count is separate so a file can claim more records than it has.
	std::string header_bytes(const Header& header, std::uint32_t address_count);

	// One record with the given type byte, then the id and offset fields its codes
	// call for, each value cut to its field's width.
	std::string record_bytes(std::uint8_t type, std::uint64_t id_field = 0, std::uint64_t offset_field = 0);

	// The record for an entry after the previous one (0, 0 for the first). Each
	// field takes its shortest code; the offset is scaled by the pointer size
	// where that is shorter.
	std::string encode_record(const Entry& previous, const Entry& entry, std::int32_t pointer_size);

	// The entries' records in the given order.
	std::string encode(std::span<const Entry> entries, std::int32_t pointer_size);

	// A whole file: the header, counting the entries, then their records.
	std::string file_bytes(const Header& header, std::span<const Entry> entries);
}
