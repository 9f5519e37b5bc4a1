#include "REL/IDDatabase.h"

#include "support/deferred_report.h"

namespace REL
{
	namespace
	{
		// How an id or offset code turns its field into a value, without branches:
		// (previous & keep) + (field, negated where subtracted) + plus.
		struct FieldCode
		{
			std::uint64_t keep;
			std::uint64_t negate;
			std::uint64_t plus;
			std::uint64_t mask;
			unsigned width;
		};

		constexpr std::uint64_t kAll = ~0ull;
		constexpr FieldCode kCodes[8] = {
			{ 0, 0, 0, kAll, 8 },          // 0: u64
			{ kAll, 0, 1, 0, 0 },          // 1: previous + 1
			{ kAll, 0, 0, 0xFF, 1 },       // 2: previous + u8
			{ kAll, kAll, 0, 0xFF, 1 },    // 3: previous - u8
			{ kAll, 0, 0, 0xFFFF, 2 },     // 4: previous + u16
			{ kAll, kAll, 0, 0xFFFF, 2 },  // 5: previous - u16
			{ 0, 0, 0, 0xFFFF, 2 },        // 6: u16
			{ 0, 0, 0, 0xFFFFFFFF, 4 },    // 7: u32
		};

		std::uint64_t decode_field(const FieldCode& code, std::uint64_t previous, const unsigned char* bytes)
		{
			std::uint64_t field;
			std::memcpy(&field, bytes, sizeof field);  // the stream guarantees the tail bytes
			field &= code.mask;
			return (previous & code.keep) + ((field ^ code.negate) - code.negate) + code.plus;
		}
	}

	bool IDDatabase::unpack_file(
	    database::istream_t& in, const database::header_t& header, std::span<database::id_offset_entry> table)
	{
		static_assert(database::istream_t::kTail >= sizeof(std::uint64_t));
		static_assert(database::istream_t::kMaxTake >= 8 + 8, "the widest id and offset fields");
		const std::uint64_t pointer_size = static_cast<std::uint32_t>(header.pointer_size);
		std::uint64_t id = 0;
		std::uint64_t offset = 0;
		bool in_order = true;
		for (auto& entry : table.first(header.address_count)) {
			// Type byte: id code in bits 0-3, offset code in bits 4-6, scale flag in bit 7.
			const auto type = in.read<std::uint8_t>();
			if ((type & 0x0F) > 7) {
				throw DeferredReport { "unhandled type" };
			}
			const auto& id_code = kCodes[type & 0x07];
			const auto& offset_code = kCodes[type >> 4 & 7];
			const auto* fields = in.take(id_code.width + offset_code.width);

			const auto next_id = decode_field(id_code, id, fields);
			in_order &= next_id >= id;
			id = next_id;
			if (type & 0x80) {
				if (pointer_size == 0) {
					database::raise_malformed("scaled offset in an address library file with pointer size 0");
				}
				offset = decode_field(offset_code, offset / pointer_size, fields + id_code.width) * pointer_size;
			} else {
				offset = decode_field(offset_code, offset, fields + id_code.width);
			}
			entry = { id, offset };
		}
		return in_order;
	}
}
