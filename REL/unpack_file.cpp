#include "REL/IDDatabase.h"

#include "support/report.h"

namespace REL
{
	namespace
	{
		// One id or offset field by its code, relative to the previous value; wraps.
		std::uint64_t decode_field(database::istream_t& in, unsigned code, std::uint64_t previous)
		{
			switch (code) {
			case 0: return in.read<std::uint64_t>();
			case 1: return previous + 1;
			case 2: return previous + in.read<std::uint8_t>();
			case 3: return previous - in.read<std::uint8_t>();
			case 4: return previous + in.read<std::uint16_t>();
			case 5: return previous - in.read<std::uint16_t>();
			case 6: return in.read<std::uint16_t>();
			default: return in.read<std::uint32_t>();
			}
		}
	}

	bool IDDatabase::unpack_file(
	    database::istream_t& in, const database::header_t& header, std::span<database::id_offset_entry> table)
	{
		const std::uint64_t pointer_size = static_cast<std::uint32_t>(header.pointer_size);
		std::uint64_t id = 0;
		std::uint64_t offset = 0;
		for (auto& entry : table.first(header.address_count)) {
			// Type byte: id code in bits 0-3, offset code in bits 4-6, scale flag in bit 7.
			const auto type = in.read<std::uint8_t>();
			const unsigned id_code = type & 0x0F;
			if (id_code > 7) {
				report_and_terminate("unhandled type");
			}
			id = decode_field(in, id_code, id);

			const unsigned offset_code = (type >> 4) & 7;
			if (type & 0x80) {
				if (pointer_size == 0) {
					database::raise_malformed("scaled offset in an address library file with pointer size 0");
				}
				offset = decode_field(in, offset_code, offset / pointer_size) * pointer_size;
			} else {
				offset = decode_field(in, offset_code, offset);
			}
			entry = { id, offset };
		}
		return true;
	}
}
