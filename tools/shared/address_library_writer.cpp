/*
 * Turns a header and a list of entries into the bytes of an address library file. file_bytes joins
 * header_bytes and encode; encode passes each entry to encode_record together with the one before
 * it, because fields mostly hold differences. shortest picks a field's code, and record_bytes
 * writes the type byte and the fields. record_bytes does not check its codes, so it can also build
 * malformed records.
 */
#include "tools/shared/address_library_writer.h"

namespace addrlib_writer
{
	namespace
	{
		// Bytes a field takes, indexed by its code.
		constexpr unsigned kFieldWidth[8] = { 8, 0, 1, 1, 2, 2, 2, 4 };

		void append_field(std::string& out, unsigned code, std::uint64_t value)
		{
			const unsigned width = code < 8 ? kFieldWidth[code] : 0;  // codes 8-15 are invalid and have no bytes
			for (unsigned i = 0; i < width; ++i) {
				out += static_cast<char>(value >> (8 * i) & 0xFF);
			}
		}

		struct Field
		{
			unsigned code;
			std::uint64_t stored;  // what goes into the field's bytes
		};

		// The tests run from the narrowest field to the widest, so the first match is the
		// shortest. Unsigned subtraction wraps: from 100 to 97, up is huge and down is 3, giving
		// code 3. An unchanged value gives code 2 with 0.
		Field shortest(std::uint64_t previous, std::uint64_t value)
		{
			const std::uint64_t up = value - previous;
			const std::uint64_t down = previous - value;
			if (up == 1) {
				return { 1, 0 };
			}
			if (up <= 0xFF) {
				return { 2, up };
			}
			if (down <= 0xFF) {
				return { 3, down };
			}
			if (up <= 0xFFFF) {
				return { 4, up };
			}
			if (down <= 0xFFFF) {
				return { 5, down };
			}
			if (value <= 0xFFFF) {
				return { 6, value };
			}
			if (value <= 0xFFFFFFFF) {
				return { 7, value };
			}
			return { 0, value };
		}
	}

	std::string header_bytes(const Header& header, std::uint32_t address_count)
	{
		std::string out;
		append(out, header.format);
		for (const auto part : header.version) {
			append(out, part);
		}
		append(out, static_cast<std::int32_t>(header.name.size()));
		out += header.name;
		append(out, header.pointer_size);
		append(out, address_count);
		return out;
	}

	std::string record_bytes(std::uint8_t type, std::uint64_t id_field, std::uint64_t offset_field)
	{
		std::string out(1, static_cast<char>(type));
		append_field(out, type & 0x0F, id_field);
		append_field(out, (type >> 4) & 7, offset_field);
		return out;
	}

	std::string encode_record(const Entry& previous, const Entry& entry, std::int32_t pointer_size)
	{
		const std::uint64_t scale = static_cast<std::uint32_t>(pointer_size);
		const auto id = shortest(previous.id, entry.id);
		auto offset = shortest(previous.offset, entry.offset);
		bool scaled = false;
		// Scaling needs an exact multiple, or the offset could not be restored. From 0x1000 to
		// 0x1400 with pointer size 8, the plain step 0x400 takes two bytes, the scaled step 0x80
		// one.
		if (scale != 0 && entry.offset % scale == 0) {
			const auto by_scale = shortest(previous.offset / scale, entry.offset / scale);
			if (kFieldWidth[by_scale.code] < kFieldWidth[offset.code]) {
				offset = by_scale;
				scaled = true;
			}
		}
		// Bits 0-3 hold the id's code, 4-6 the offset's, and 7 the scale flag: id code 1 with a
		// scaled offset code 2 gives 0xA1.
		return record_bytes(
		    static_cast<std::uint8_t>(id.code | offset.code << 4 | (scaled ? 0x80 : 0)), id.stored, offset.stored);
	}

	std::string encode(std::span<const Entry> entries, std::int32_t pointer_size)
	{
		std::string out;
		Entry previous { 0, 0 };
		for (const auto& entry : entries) {
			out += encode_record(previous, entry, pointer_size);
			previous = entry;
		}
		return out;
	}

	std::string file_bytes(const Header& header, std::span<const Entry> entries)
	{
		return header_bytes(header, static_cast<std::uint32_t>(entries.size())) + encode(entries, header.pointer_size);
	}
}
