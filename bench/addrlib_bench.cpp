// Loading a 1,000,000-record address library file: the plugin's path (open,
// header, decode, order check or sort, one lookup) against a floor (the file's
// bytes read whole, then one unchecked pass writing 16-byte entries) and a
// straightforward reader that pulls every field through a std::ifstream.
#include "REL/address_library.h"
#include "tools/shared/address_library_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <vector>

namespace
{
	namespace fs = std::filesystem;
	using REL::database::id_offset_entry;
	using Clock = std::chrono::steady_clock;

	constexpr std::size_t kRecords = 1'000'000;
	// Odd, so that median_ms has a true middle: the fifth of nine sorted times.
	constexpr int kRounds = 9;

	// Ids mostly in small steps upwards, offsets wandering both ways, some of them
	// pointer-aligned steps that the writer scales.
	std::vector<addrlib_writer::Entry> realistic_entries()
	{
		// The seed is fixed and the rolls use plain remainders, not library distributions, so
		// every run gets the same records.
		std::mt19937_64 random { 1 };
		std::vector<addrlib_writer::Entry> entries;
		entries.reserve(kRecords);
		std::uint64_t id = 0;
		std::uint64_t offset = 0x1000;
		for (std::size_t i = 0; i < kRecords; ++i) {
			const auto id_roll = random() % 100;
			// Of 100 rolls, 60 step by 1, 25 by 2 to 255, 12 by 256 to 65535 and 3 by 65536 or
			// more. A step is at least 1, so ids are unique and already in order, which both the
			// sorted file and the probe rely on.
			id += id_roll < 60   ? 1
			      : id_roll < 85 ? 2 + random() % 254
			      : id_roll < 97 ? 256 + random() % 0xFF00
			                     : 0x10000 + random() % 0xFFFFFF;
			const auto roll = random() % 100;
			if (roll < 35) {
				offset += 16 + random() % 240;
			} else if (roll < 45) {
				offset -= 1 + random() % 255;
			} else if (roll < 70) {
				offset += 256 + random() % 0xFF00;
			} else if (roll < 78) {
				offset -= 256 + random() % 0xFF00;
			} else if (roll < 93) {
				// The step is 256 to 1848 bytes, too long for a one-byte field, but 32 to 231 in
				// units of 8, which fits one. From 0x1003 with a step of 40 units: 0x1000 + 0x140
				// = 0x1140.
				offset = (offset & ~7ull) + 8 * (32 + random() % 200);
			} else if (roll < 98) {
				// A jump to anywhere from 0x10000 to 0x7FFFFFFF, whatever the previous offset was;
				// it fits a four-byte absolute field.
				offset = 0x10000 + random() % 0x7FFF0000;
			} else {
				offset += 1;
			}
			entries.push_back({ id, offset });
		}
		return entries;
	}

	fs::path write_file(const char* name, const std::vector<addrlib_writer::Entry>& entries)
	{
		fs::create_directories(VANTREL_SCRATCH_DIR);
		const auto path = fs::path { VANTREL_SCRATCH_DIR } / name;
		const auto bytes = addrlib_writer::file_bytes(addrlib_writer::Header {}, entries);
		// The temporary stream is closed at the end of this statement, so the file is complete
		// before its path is returned.
		std::ofstream { path, std::ios::binary | std::ios::trunc }.write(
		    bytes.data(), static_cast<std::streamsize>(bytes.size()));
		return path;
	}

	// The table in fresh memory, not set to zero, as a new shared mapping's pages are untouched.
	struct FreshTable final : REL::database::TableDestination
	{
		std::unique_ptr<id_offset_entry[]> table;
		// Points into table, so it holds only while this object lives and until table_for is
		// called again.
		std::span<id_offset_entry> view;

		Result<std::span<id_offset_entry>> table_for(const REL::database::header_t& header) override
		{
			table.reset(new id_offset_entry[header.address_count]);
			view = { table.get(), header.address_count };
			return view;
		}
	};

	// What the first id2offset does, less the shared mapping.
	std::uint64_t plugin_first_lookup(const fs::path& path, std::uint64_t id)
	{
		REL::database::FileSource file;
		if (!file.open(path).ok()) {
			std::abort();
		}
		REL::database::istream_t in { file };
		FreshTable fresh;
		if (!REL::database::read_library(in, fresh, { "library.bin", {}, REL::database::Platform::steam })) {
			std::abort();
		}
		// The result is used without a check, so the id must be one that the file holds; main
		// passes a record it wrote.
		return REL::database::find_id(fresh.view, id)->offset;
	}

	// Copies the value out, as packed fields need not be aligned, and moves the caller's cursor
	// past it. Nothing checks the end of the buffer.
	template <class T>
	T load(const unsigned char*& at)
	{
		T value;
		std::memcpy(&value, at, sizeof value);
		at += sizeof value;
		return value;
	}

	// Per code: (previous & keep) + (field & mask, negated where subtracted) + plus.
	struct Code
	{
		// negate is all ones or zero. All ones turns the field into its two's complement negative,
		// since (x ^ ~0) - ~0 is ~x + 1; zero leaves it as it is.
		std::uint64_t keep, negate, plus, mask;
		unsigned width;
	};
	constexpr std::uint64_t kAll = ~0ull;
	// Indexed by the three-bit code, and must agree with the cases of ifstream_field. Code 1 has
	// width 0: it takes no bytes and only adds 1.
	constexpr Code kCodes[8] = { { 0, 0, 0, kAll, 8 }, { kAll, 0, 1, 0, 0 }, { kAll, 0, 0, 0xFF, 1 },
		{ kAll, kAll, 0, 0xFF, 1 }, { kAll, 0, 0, 0xFFFF, 2 }, { kAll, kAll, 0, 0xFFFF, 2 }, { 0, 0, 0, 0xFFFF, 2 },
		{ 0, 0, 0, 0xFFFFFFFF, 4 } };

	std::uint64_t unchecked_field(const unsigned char*& at, unsigned code, std::uint64_t previous)
	{
		const auto& c = kCodes[code];
		std::uint64_t field;
		// Loads eight bytes whatever the width, to avoid a branch on the code; the mask then keeps
		// the low bytes, which are the field's own on a little-endian machine. Code 3 with
		// previous 0x1000 and byte 0x10 gives 0x1000 - 0x10 = 0xFF0.
		std::memcpy(&field, at, sizeof field);
		at += c.width;
		field &= c.mask;
		return (previous & c.keep) + ((field ^ c.negate) - c.negate) + c.plus;
	}

	// The least any loader does: the bytes read in one call, then one pass that
	// writes every entry, with no bounds or type checks.
	std::uint64_t floor_pass(const fs::path& path, std::uint64_t id)
	{
		const auto size = fs::file_size(path);
		const std::unique_ptr<unsigned char[]> bytes { new unsigned char[size + 8] };  // fields load 8 bytes
		std::FILE* file = std::fopen(path.c_str(), "rb");
		if (std::fread(bytes.get(), 1, size, file) != size) {
			std::abort();
		}
		std::fclose(file);

		// Skips the five 32-bit header fields that straightforward reads and drops one by one.
		const unsigned char* at = bytes.get() + 20;
		const auto name_length = load<std::int32_t>(at);
		at += name_length;
		const std::uint64_t pointer_size = load<std::uint32_t>(at);
		const auto count = load<std::uint32_t>(at);
		const std::unique_ptr<id_offset_entry[]> table { new id_offset_entry[count] };
		std::uint64_t previous_id = 0, previous_offset = 0;
		for (std::uint32_t i = 0; i < count; ++i) {
			// One byte describes both fields: bits 0 to 2 hold the id's code, bits 4 to 6 the
			// offset's, and bit 7 says that the offset is counted in pointer sizes.
			const auto type = load<std::uint8_t>(at);
			previous_id = unchecked_field(at, type & 0x07, previous_id);
			// A scaled offset is decoded in units and multiplied back. With pointer size 8,
			// previous 0x1003 and a one-byte step of 40: 0x1003 / 8 = 0x200, plus 0x28 is 0x228,
			// times 8 is 0x1140. The division drops the odd bytes.
			previous_offset = type & 0x80
			                      ? unchecked_field(at, type >> 4 & 7, previous_offset / pointer_size) * pointer_size
			                      : unchecked_field(at, type >> 4 & 7, previous_offset);
			table[i] = { previous_id, previous_offset };
		}
		// The table is searched in file order with no sort, so this pass is run on the sorted file
		// only.
		return REL::database::find_id({ table.get(), count }, id)->offset;
	}

	template <class T>
	T field(std::ifstream& in)
	{
		T value;
		in.read(reinterpret_cast<char*>(&value), sizeof value);
		return value;
	}

	std::uint64_t ifstream_field(std::ifstream& in, unsigned code, std::uint64_t previous)
	{
		switch (code) {
		case 0: return field<std::uint64_t>(in);
		case 1: return previous + 1;
		case 2: return previous + field<std::uint8_t>(in);
		case 3: return previous - field<std::uint8_t>(in);
		case 4: return previous + field<std::uint16_t>(in);
		case 5: return previous - field<std::uint16_t>(in);
		case 6: return field<std::uint16_t>(in);
		default: return field<std::uint32_t>(in);
		}
	}

	// Every field through the stream, which raises on a short read, then a sort.
	std::uint64_t straightforward(const fs::path& path, std::uint64_t id)
	{
		std::ifstream in { path, std::ios::binary };
		// Also raises here if the open failed, as the stream's state is checked when the mask is
		// set. A read that ends exactly at the last byte does not set eofbit, so a whole file
		// raises nothing.
		in.exceptions(std::ios::eofbit | std::ios::failbit | std::ios::badbit);
		for (int i = 0; i < 5; ++i) {
			field<std::int32_t>(in);
		}
		const auto name_length = field<std::int32_t>(in);
		for (std::int32_t i = 0; i < name_length; ++i) {
			field<char>(in);
		}
		const std::uint64_t pointer_size = field<std::uint32_t>(in);
		const auto count = field<std::uint32_t>(in);
		std::vector<id_offset_entry> table(count);
		std::uint64_t previous_id = 0, previous_offset = 0;
		for (auto& entry : table) {
			const auto type = field<std::uint8_t>(in);
			previous_id = ifstream_field(in, type & 0x0F, previous_id);
			previous_offset = type & 0x80
			                      ? ifstream_field(in, type >> 4 & 7, previous_offset / pointer_size) * pointer_size
			                      : ifstream_field(in, type >> 4 & 7, previous_offset);
			entry = { previous_id, previous_offset };
		}
		// Sorts even when the ids are already in order, so that cost is part of this reader's
		// time.
		std::ranges::sort(table, {}, &id_offset_entry::id);
		return REL::database::find_id(table, id)->offset;
	}

	// Times each round on its own and takes the middle one, so a single slow round, such as one
	// with a cold file cache, does not shift the figure. A wrong offset ends the program, so no
	// time is printed for a faulty decode.
	double median_ms(const std::function<std::uint64_t()>& run, std::uint64_t expected)
	{
		std::vector<double> times;
		for (int round = 0; round < kRounds; ++round) {
			const auto start = Clock::now();
			const auto offset = run();
			times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
			if (offset != expected) {
				std::fprintf(stderr, "wrong offset %llu\n", static_cast<unsigned long long>(offset));
				std::exit(1);
			}
		}
		std::ranges::sort(times);
		return times[times.size() / 2];
	}

	double lookup_ns(const std::vector<addrlib_writer::Entry>& entries)
	{
		std::vector<id_offset_entry> table;
		for (const auto& entry : entries) {
			table.push_back({ entry.id, entry.offset });
		}
		std::ranges::sort(table, {}, &id_offset_entry::id);
		std::mt19937_64 random { 3 };
		// The ids are drawn before the clock starts, so the generator's cost is not counted. Each
		// comes from the table, so each lookup finds its record.
		std::vector<std::uint64_t> ids(1'000'000);
		for (auto& id : ids) {
			id = table[random() % table.size()].id;
		}
		// Summed and printed so that the optimiser cannot drop the lookups as unused.
		std::uint64_t sum = 0;
		const auto start = Clock::now();
		for (const auto id : ids) {
			sum += REL::database::find_id(table, id)->offset;
		}
		const auto elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
		std::printf("(checksum %llu)\n", static_cast<unsigned long long>(sum % 1000));
		return elapsed / static_cast<double>(ids.size());
	}
}

int main()
{
	auto entries = realistic_entries();
	const auto sorted_file = write_file("vantrel-bench-sorted.bin", entries);
	// A copy, so it keeps its id and offset when the entries are shuffled below; as ids are
	// unique, the same offset is expected from both files.
	const auto probe = entries[kRecords / 2];
	std::printf(
	    "file: %zu records, %llu bytes\n", kRecords, static_cast<unsigned long long>(fs::file_size(sorted_file)));

	const auto first = median_ms([&] { return plugin_first_lookup(sorted_file, probe.id); }, probe.offset);
	const auto floor = median_ms([&] { return floor_pass(sorted_file, probe.id); }, probe.offset);
	const auto plain = median_ms([&] { return straightforward(sorted_file, probe.id); }, probe.offset);

	// Id steps too long for two bytes now need four- or eight-byte absolute fields, so the
	// shuffled file's time can differ by more than the sort.
	std::ranges::shuffle(entries, std::mt19937_64 { 2 });
	const auto shuffled_file = write_file("vantrel-bench-shuffled.bin", entries);
	const auto unsorted = median_ms([&] { return plugin_first_lookup(shuffled_file, probe.id); }, probe.offset);

	std::printf("first lookup (open, decode, in order):      %8.2f ms\n", first);
	std::printf("floor (read whole, one pass to entries):    %8.2f ms\n", floor);
	std::printf("straightforward ifstream reader (+ sort):   %8.2f ms\n", plain);
	std::printf("first lookup, shuffled file (sort needed):  %8.2f ms\n", unsorted);
	std::printf("first lookup / floor:           %5.2fx (goal <= 1.5x)\n", first / floor);
	std::printf("straightforward / first lookup: %5.2fx (goal >= 5x)\n", plain / first);
	// The entries are still shuffled here; lookup_ns sorts its own copy before timing.
	std::printf("lookup after loading: %.1f ns\n", lookup_ns(entries));
	fs::remove(sorted_file);
	fs::remove(shuffled_file);
}
