/*
 * Reads an address library file into a table sorted by id, and words the reports for the ways that
 * can fail. Bytes flow from a ByteSource through istream_t's block to read_library, which reads
 * the header, shows it to the destination, checks the record count, asks for the table and only
 * then decodes. A record may build on the id and offset of the one before, so records are decoded
 * in file order and sorted afterwards if needed. A short read sets a lasting flag and yields
 * zeros, so callers test ended() after a run of reads.
 */
#include "REL/address_library.h"

#include <fmt/format.h>

#include <utility>

namespace REL::database
{
	namespace
	{
		// Large enough that a file costs a handful of reads, small enough to stay in cache.
		constexpr std::size_t kBlockSize = 64 * 1024;

		// How an id or offset code turns its field into a value, without branches:
		// (previous & keep) + (field, negated where subtracted) + plus.
		struct FieldCode
		{
			// All ones adds the field to the previous value, zero starts afresh from the field.
			std::uint64_t keep;
			std::uint64_t negate;
			std::uint64_t plus;
			std::uint64_t mask;
			// Bytes the field takes in the file; 0 for code 1, whose mask also drops whatever is
			// loaded.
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
			std::memcpy(&field, bytes, sizeof field);  // the reader guarantees the tail bytes
			field &= code.mask;
			// With previous 100 and a field of 5, code 2 gives 105, code 3 gives 100 + ((5 ^ ~0) -
			// ~0) = 100 - 5 = 95, and code 6 gives 5.
			return (previous & code.keep) + ((field ^ code.negate) - code.negate) + code.plus;
		}

		// What a fault other than the reader's named checks is reported as.
		[[gnu::cold]] Error not_the_library(const LibraryFile& file, const std::source_location& loader)
		{
			auto message = fmt::format(
			    "Failed to locate an appropriate address library with the path: {}\nThis means you are either missing "
			    "the address library for this specific version of the game or running on unsupported platform.\nPlease "
			    "continue to the mod page for address library to download an appropriate version or platform. \nIf one "
			    "is not available, then it is likely that address library has not yet added support for this version "
			    "of the game or this platform.\nCurrent version: {}\nCurrent platform: {}",
			    file.path, file.game.string("."), platform_name(file.platform));
			return { std::move(message), loader };
		}

		[[gnu::cold]] std::string unsupported_format(std::uint32_t format)
		{
			return fmt::format("Unsupported address library format: {}\nCompiled IDDatabase version: {}\nThis means "
			                   "this script extender plugin is incompatible with the address library available for "
			                   "this version of the game, and thus does not support it.",
			    format, kFormatVersion);
		}

		[[gnu::cold]] Error not_the_library(
		    Fault why, TableDestination& destination, const LibraryFile& file, const std::source_location& loader)
		{
			destination.on_fault(why);
			return not_the_library(file, loader);
		}

		Result<void> read_header(istream_t& in, header_t& header, TableDestination& destination,
		    const LibraryFile& file, const std::source_location& loader)
		{
			const auto format = in.read<std::int32_t>();
			// Tested before the format is compared, or the zeros of a cut-off file would be
			// reported as an unsupported format.
			if (in.ended()) {
				return not_the_library(Fault::ends_in_header, destination, file, loader);
			}
			if (format != kFormatVersion) {
				return fail(unsupported_format(static_cast<std::uint32_t>(format)));
			}
			header.version.major = static_cast<std::uint16_t>(in.read<std::int32_t>());
			header.version.minor = static_cast<std::uint16_t>(in.read<std::int32_t>());
			header.version.patch = static_cast<std::uint16_t>(in.read<std::int32_t>());
			header.version.build = static_cast<std::uint16_t>(in.read<std::int32_t>());

			const auto name_length = in.read<std::int32_t>();
			if (in.ended()) {
				return not_the_library(Fault::ends_in_header, destination, file, loader);
			}
			// Has to come before the cast to size_t, which would turn a negative length into a
			// huge one.
			if (name_length < 0) {
				return not_the_library(Fault::negative_name_length, destination, file, loader);
			}
			// A name of 25 bytes keeps 19, puts the terminator at index 19 and skips 6, leaving
			// the reader at pointer_size.
			const auto kept = std::min<std::size_t>(static_cast<std::size_t>(name_length), sizeof header.name - 1);
			for (std::size_t i = 0; i < kept; ++i) {
				header.name[i] = in.read<char>();
			}
			header.name[kept] = '\0';
			in.skip(static_cast<std::size_t>(name_length) - kept);

			header.pointer_size = in.read<std::int32_t>();
			header.address_count = in.read<std::uint32_t>();
			if (in.ended()) {
				return not_the_library(Fault::ends_in_header, destination, file, loader);
			}
			return {};
		}

		// From a reader that stands just after the header: none, or more than the
		// rest of the source holds at a byte each.
		std::optional<Fault> record_count_fault(const header_t& header, const istream_t& in)
		{
			if (header.address_count == 0) {
				return Fault::no_records;
			}
			// A record can be a lone type byte, as 0x11 has code 1 twice and no fields, so a valid
			// count can equal the bytes left but not exceed them.
			if (header.address_count > in.remaining()) {
				return Fault::count_past_end;
			}
			return std::nullopt;
		}

		// How decoding the records ended; the reports are made away from the loop.
		enum class Unpacked
		{
			done,
			unhandled_type,
			ends_in_records,
			scaled_without_pointer_size,
		};

		// Decodes the header's address_count records, from a reader that stands just
		// after the header, into the table in file order.
		Unpacked unpack_file(istream_t& in, const header_t& header, std::span<id_offset_entry> table, bool& in_order)
		{
			static_assert(istream_t::kTail >= sizeof(std::uint64_t));
			static_assert(istream_t::kMaxTake >= 8 + 8, "the widest id and offset fields");
			// Goes through uint32_t so that a negative size is not sign-extended; 0 is refused
			// only when a record is scaled.
			const std::uint64_t pointer_size = static_cast<std::uint32_t>(header.pointer_size);
			std::uint64_t id = 0;
			std::uint64_t offset = 0;
			bool ascending = true;  // a local, which the stores to the table cannot alias
			for (auto& entry : table.first(header.address_count)) {
				// Type byte: id code in bits 0-3, offset code in bits 4-6, scale flag in bit 7.
				const auto type = in.read<std::uint8_t>();
				// Bit 3 belongs to the id code but has no entry in kCodes, and the 0x07 mask below
				// would hide it.
				if ((type & 0x0F) > 7) {
					return Unpacked::unhandled_type;
				}
				const auto& id_code = kCodes[type & 0x07];
				const auto& offset_code = kCodes[type >> 4 & 7];
				// Both fields are taken at once; the pointer may lead into the block or the
				// staging buffer, so it is used up before the next read.
				const auto* fields = in.take(id_code.width + offset_code.width);

				const auto next_id = decode_field(id_code, id, fields);
				// Equal ids still count as ascending, since the table is then sorted all the same.
				ascending &= next_id >= id;
				id = next_id;
				if (type & 0x80) {
					if (pointer_size == 0) {
						return Unpacked::scaled_without_pointer_size;
					}
					// Scaled offsets count in pointer sizes: after offset 0x20 with size 8, adding
					// a field of 3 gives (4 + 3) * 8 = 0x38.
					offset = decode_field(offset_code, offset / pointer_size, fields + id_code.width) * pointer_size;
				} else {
					offset = decode_field(offset_code, offset, fields + id_code.width);
				}
				entry = { id, offset };
			}
			in_order = ascending;
			// Past a short read every byte is zero, which decodes as a full record
			// with no error, so the first error is the reader's.
			return in.ended() ? Unpacked::ends_in_records : Unpacked::done;
		}
	}

	namespace
	{
		// The records into the table, sorted by id unless they came in order. Kept
		// apart from the reports' code, so that the loops' values stay in registers.
		[[gnu::noinline]] Unpacked decode_records(
		    istream_t& in, const header_t& header, std::span<id_offset_entry> table, TableDestination& destination)
		{
			bool in_order = false;
			// On a fault the table is left partly written and on_decoded is not called.
			if (const auto unpacked = unpack_file(in, header, table, in_order); unpacked != Unpacked::done) {
				return unpacked;
			}
			if (!in_order) {
				std::ranges::sort(table, {}, &id_offset_entry::id);
			}
			destination.on_decoded(in_order);
			return Unpacked::done;
		}
	}

	Result<void> FileSource::open(const std::filesystem::path& path)
	{
		if (!file_.open(path, std::ios::in | std::ios::binary)) {
			return fail(std::string { kOpenFailedReport });
		}
		const auto size = file_.pubseekoff(0, std::ios::end, std::ios::in);
		// The size was found by seeking to the end, so the position must return to 0 before
		// reading; size_ stays 0 on failure.
		if (size < 0 || file_.pubseekpos(0, std::ios::in) != 0) {
			file_.close();
			return {};
		}
		size_ = static_cast<std::uint64_t>(size);
		return {};
	}

	std::size_t FileSource::read(char* into, std::size_t count)
	{
		const auto got = file_.is_open() ? file_.sgetn(into, static_cast<std::streamsize>(count)) : 0;
		return got > 0 ? static_cast<std::size_t>(got) : 0;
	}

	std::size_t MemorySource::read(char* into, std::size_t count)
	{
		const auto got = std::min(count, bytes_.size());
		// An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
		if (got > 0) {
			std::memcpy(into, bytes_.data(), got);
			bytes_.remove_prefix(got);
		}
		return got;
	}

	// No block is loaded yet: next_ and end_ are both null, so the first read goes through
	// refill(). The kTail zeroed bytes past the block keep an eight-byte load at its end inside
	// the allocation.
	istream_t::istream_t(ByteSource& source) :
	    source_(source),
	    unread_(source.size()),
	    block_(new char[kBlockSize + kTail]())
	{
	}

	bool istream_t::refill()
	{
		const auto got = ended_ ? 0 : source_.read(block_.get(), kBlockSize);
		if (got == 0) {
			ended_ = true;
			return false;
		}
		// Held at 0 when the source delivers more than size() promised, so the count does not wrap
		// around.
		unread_ -= std::min(unread_, static_cast<std::uint64_t>(got));
		next_ = block_.get();
		end_ = next_ + got;
		return true;
	}

	// Serves reads that cross a block's end: with 3 bytes left and 8 wanted, it copies 3, refills
	// and copies 5. When the source ends, the rest is zeroed.
	void istream_t::read_slow(void* destination, std::size_t count)
	{
		auto* out = static_cast<char*>(destination);
		while (count > 0) {
			if (next_ == end_ && !refill()) {
				std::memset(out, 0, count);
				return;
			}
			const auto take = std::min(count, static_cast<std::size_t>(end_ - next_));
			std::memcpy(out, next_, take);
			next_ += take;
			out += take;
			count -= take;
		}
	}

	void istream_t::skip(std::size_t count)
	{
		while (count > 0) {
			// A length past the end stops here with ended() set, so an oversized name cannot keep
			// the loop running.
			if (next_ == end_ && !refill()) {
				return;
			}
			const auto take = std::min(count, static_cast<std::size_t>(end_ - next_));
			next_ += take;
			count -= take;
		}
	}

	Result<void> read_library(
	    istream_t& in, TableDestination& destination, const LibraryFile& file, const std::source_location& loader)
	{
		header_t header;
		if (auto read = read_header(in, header, destination, file, loader); !read) {
			return read;
		}
		if (auto told = destination.on_header(header); !told) {
			return told;
		}
		if (const auto fault = record_count_fault(header, in)) {
			return not_the_library(*fault, destination, file, loader);
		}
		auto lent = destination.table_for(header);
		if (!lent) {
			return std::move(lent).error();
		}
		const auto table = *lent;
		// Zero records were refused above, so an empty span can only mean that the destination
		// wants nothing decoded.
		if (table.empty()) {
			return {};
		}
		switch (decode_records(in, header, table, destination)) {
		case Unpacked::done: return {};
		case Unpacked::unhandled_type: destination.on_fault(Fault::unknown_type); return fail("unhandled type");
		case Unpacked::ends_in_records: return not_the_library(Fault::ends_in_records, destination, file, loader);
		case Unpacked::scaled_without_pointer_size:
			return not_the_library(Fault::scaled_without_pointer_size, destination, file, loader);
		}
		return not_the_library(file, loader);
	}

	Result<void> OwnedTable::on_header(const header_t& read)
	{
		// Kept before the record count is checked, so the header is there even when the records
		// are refused.
		header = read;
		header_read = true;
		return {};
	}

	Result<std::span<id_offset_entry>> OwnedTable::table_for(const header_t& read)
	{
		// Sized in full before decoding, so after a fault the table's length does not show how
		// many records were decoded.
		table.resize(read.address_count);
		return std::span { table };
	}

	std::string library_file_name(const Version& game, Platform platform)
	{
		return fmt::format("versionlib-{}{}.bin", game.string("-"), platform == Platform::steam ? "" : "-1");
	}

	std::string missing_file_report(std::string_view path)
	{
		return fmt::format("Failed to find address library file: \n{}", path);
	}

	std::string version_mismatch_report(const Version& read_in)
	{
		return fmt::format("Address library version mismatch.\nRead-in: {}", read_in.string("."));
	}

	std::string id_not_found_report(std::uint64_t id)
	{
		return fmt::format(
		    "Failed to find the id within the address library: {}\nCompiled IDDatabase version: {}\nThis means "
		    "this script extender plugin is incompatible with the address library for this version of the game, and "
		    "thus does not support it.",
		    id, kFormatVersion);
	}
}
