/*
 * Digs the ProductVersion string out of a PE image's version resource. read_version_resource walks
 * the three-level resource directory to a data entry and maps its bytes; product_version then
 * descends the nested blocks inside them by key. Both halves check sizes before reading and give
 * up with an empty result on malformed data. Offsets in the directory count from the resource
 * root, those in the blocks from the start of the mapped data.
 */
#include "tools/shared/version_resource.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace tools
{
	namespace
	{
		constexpr std::uint32_t kVersionType = 16;  // RT_VERSION
		constexpr std::uint32_t kSubdirectory = 0x80000000;
		constexpr std::size_t kLevels = 3;  // type, name, language

		// 00 Characteristics | 04 TimeDateStamp | 08 MajorVersion | 0A MinorVersion
		// 0C NumberOfNamedEntries | 0E NumberOfIdEntries, then the entries
		constexpr std::size_t kNamedCountField = 12;
		constexpr std::size_t kDirectoryHeader = 16;
		// 00 Name (an id unless its top bit is set) | 04 OffsetToData (a subdirectory if its top bit is set)
		struct DirectoryEntry
		{
			std::uint32_t name;
			std::uint32_t offset;
		};
		// 00 OffsetToData (an RVA) | 04 Size | 08 CodePage | 0C Reserved
		struct DataEntry
		{
			std::uint32_t rva;
			std::uint32_t size;
		};

		template <class T>
		std::optional<T> read(const REL::PeImage& image, std::uint64_t rva)
		{
			const auto bytes = image.mapped(rva, sizeof(T));
			if (!bytes) {
				return std::nullopt;
			}
			T value;
			// Copied rather than cast, since the mapped bytes may not be aligned for T.
			std::memcpy(&value, bytes->data(), sizeof value);
			return value;
		}

		// The first entry of the directory at the offset from the resource root
		// whose id matches, or its first entry of all when any id will do.
		std::optional<DirectoryEntry> find_entry(
		    const REL::PeImage& image, std::uint64_t root, std::uint32_t offset, std::optional<std::uint32_t> id)
		{
			// The two counts lie side by side, named entries first, and the entries follow in one
			// run, so a single index covers both kinds.
			const auto counts = read<std::array<std::uint16_t, 2>>(image, root + offset + kNamedCountField);
			if (!counts) {
				return std::nullopt;
			}
			const std::size_t total = std::size_t { (*counts)[0] } + (*counts)[1];
			for (std::size_t i = 0; i < total; ++i) {
				const auto entry =
				    read<DirectoryEntry>(image, root + offset + kDirectoryHeader + i * sizeof(DirectoryEntry));
				if (!entry) {
					return std::nullopt;
				}
				// A named entry has its top bit set, so it cannot equal a small id such as 16.
				if (!id || entry->name == *id) {
					return entry;
				}
			}
			return std::nullopt;
		}

		// 00 wLength | 02 wValueLength | 04 wType | 06 szKey, then the value and
		// the children, each at a 4-byte boundary.
		struct Block
		{
			std::u16string key;
			std::size_t value_at;
			std::size_t value_size;  // in bytes
			std::size_t children_at;
			std::size_t end;
		};

		std::size_t align4(std::size_t at)
		{
			// Rounds up to a multiple of 4: 6 becomes 8, and 8 stays 8.
			return (at + 3) & ~std::size_t { 3 };
		}

		// Does no bounds check: the caller makes sure that two bytes remain at the position.
		std::uint16_t word(std::span<const std::byte> data, std::size_t at)
		{
			std::uint16_t value;
			std::memcpy(&value, data.data() + at, sizeof value);
			return value;
		}

		std::optional<Block> block_at(std::span<const std::byte> data, std::size_t at, std::size_t limit)
		{
			constexpr std::size_t kHeader = 6;
			// at must not exceed limit, or the unsigned difference would wrap.
			if (limit - at < kHeader) {
				return std::nullopt;
			}
			const std::size_t length = word(data, at);
			// Holding the length to the limit keeps a block inside its parent, and the minimum of
			// 6 makes a walk over siblings move forward.
			if (length < kHeader || length > limit - at) {
				return std::nullopt;
			}
			Block block {};
			block.end = at + length;
			const bool text = word(data, at + 4) == 1;
			std::size_t next = at + kHeader;
			for (;; next += 2) {
				// next never passes block.end, because it advances by 2 after at least 2 bytes
				// were found; a key without a terminator ends here.
				if (block.end - next < 2) {
					return std::nullopt;
				}
				const auto unit = static_cast<char16_t>(word(data, next));
				if (unit == 0) {
					break;
				}
				block.key += unit;
			}
			// Padding may run past a block's end, so each position is clamped to it. For
			// "ProductVersion" at 0 the 14 units start at 6, the terminator is at 34 and the value
			// at 36.
			block.value_at = std::min(align4(next + 2), block.end);
			// A text block gives its value's length in 16-bit units, hence the doubling: a length
			// of 6 is 12 bytes.
			block.value_size = std::min<std::size_t>(word(data, at + 2) * (text ? 2u : 1u), block.end - block.value_at);
			block.children_at = std::min(align4(block.value_at + block.value_size), block.end);
			return block;
		}

		bool same_key(std::u16string_view key, std::string_view wanted)
		{
			const auto lower = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
			return key.size() == wanted.size() &&
			       std::equal(key.begin(), key.end(), wanted.begin(),
			           [&](char16_t a, char b) { return lower(a) == lower(static_cast<unsigned char>(b)); });
		}

		std::optional<Block> child(std::span<const std::byte> data, const Block& parent, std::string_view key)
		{
			for (auto at = parent.children_at; at < parent.end;) {
				const auto block = block_at(data, at, parent.end);
				if (!block) {
					return std::nullopt;
				}
				if (same_key(block->key, key)) {
					return block;
				}
				// Siblings start on 4-byte boundaries, which can lie beyond the parent's end; the
				// loop condition stops there.
				at = align4(block->end);
			}
			return std::nullopt;
		}

		std::optional<std::u16string> product_version(std::span<const std::byte> data)
		{
			auto block = block_at(data, 0, data.size());
			// Each key is sought among the direct children of the block found before it. Once one
			// is absent, block stays empty through the remaining keys. The outermost block's own
			// key is not checked.
			for (const auto key : { "StringFileInfo", "040904B0", "ProductVersion" }) {
				if (block) {
					block = child(data, *block, key);
				}
			}
			if (!block) {
				return std::nullopt;
			}
			std::u16string text;
			// Ends at a zero unit or at the value's end, whichever comes first. An empty value
			// gives an empty string, not an absent one.
			for (std::size_t at = block->value_at; at + 2 <= block->value_at + block->value_size; at += 2) {
				const auto unit = static_cast<char16_t>(word(data, at));
				if (unit == 0) {
					break;
				}
				text += unit;
			}
			return text;
		}
	}

	VersionResource read_version_resource(const REL::PeImage& image)
	{
		const auto root = image.resources().rva;
		if (root == 0) {
			return {};
		}
		std::optional<DirectoryEntry> entry;
		std::uint32_t offset = 0;
		for (std::size_t level = 0; level < kLevels; ++level) {
			// The type has to match; at the name and language levels the first entry is taken,
			// whatever its id.
			entry = find_entry(image, root, offset, level == 0 ? std::optional { kVersionType } : std::nullopt);
			// The first two levels have to lead to subdirectories and the last one to data; the
			// other way round, the bytes would be read as the wrong structure.
			if (!entry || ((entry->offset & kSubdirectory) != 0) != (level + 1 < kLevels)) {
				return {};
			}
			offset = entry->offset & ~kSubdirectory;
		}
		const auto data_entry = read<DataEntry>(image, std::uint64_t { root } + offset);
		if (!data_entry) {
			return {};
		}
		// The version block's length is 16 bits wide: nothing past that is read.
		const auto data = image.mapped(data_entry->rva, std::min<std::uint32_t>(data_entry->size, 0xFFFF));
		if (!data) {
			return {};
		}
		// present is true even when no ProductVersion was found, which lets read_game report the
		// two cases differently.
		return { true, product_version(*data) };
	}
}
