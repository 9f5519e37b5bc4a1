/*
 * Reads an address library file block by block and decodes its header. The stream keeps one block
 * in memory: small reads are served from it inline, and the slow path refills it whenever it runs
 * dry. The header must be read first, since the record count check compares its count with the
 * bytes still left in the stream. A file that cannot be opened or has another format ends the
 * process, while short or malformed content throws std::ios_base::failure.
 */
#include "REL/database.h"

#include "support/report.h"

#include <fmt/format.h>

#include <algorithm>

namespace REL::database
{
	namespace
	{
		// Large enough that a file costs a handful of reads, small enough to stay in cache.
		constexpr std::size_t kBlockSize = 64 * 1024;
	}

	// The block has kTail spare bytes, so take() can end on the block's last byte and still leave
	// readable bytes behind it.
	istream_t::istream_t(const std::filesystem::path& path, std::ios_base::openmode mode) :
	    _block(new char[kBlockSize + kTail]())
	{
		if (!_file.open(path, mode)) {
			report_and_terminate("failed to open address library file");
		}
		const auto size = _file.pubseekoff(0, std::ios::end, std::ios::in);
		if (size < 0 || _file.pubseekpos(0, std::ios::in) != 0) {
			throw std::ios_base::failure("address library file cannot be measured");
		}
		_unread = static_cast<std::uint64_t>(size);
	}

	void istream_t::refill()
	{
		// This overwrites the block, so a pointer take() returned into it is no longer good after
		// a refill.
		const auto got = _file.sgetn(_block.get(), kBlockSize);
		if (got <= 0) {
			throw std::ios_base::failure("address library file ended early");
		}
		// Clamped, because a file that grew after it was measured would otherwise wrap the
		// unsigned count round to a huge remainder.
		_unread -= std::min(_unread, static_cast<std::uint64_t>(got));
		_next = _block.get();
		_end = _next + got;
	}

	void istream_t::read_slow(void* destination, std::size_t count)
	{
		auto* out = static_cast<char*>(destination);
		while (count > 0) {
			// A value may straddle two blocks: with 1 byte left, a 4-byte read copies 1, refills,
			// then copies 3.
			if (_next == _end) {
				refill();
			}
			const auto take = std::min(count, static_cast<std::size_t>(_end - _next));
			std::memcpy(out, _next, take);
			_next += take;
			out += take;
			count -= take;
		}
	}

	void istream_t::skip(std::size_t count)
	{
		while (count > 0) {
			if (_next == _end) {
				refill();
			}
			const auto take = std::min(count, static_cast<std::size_t>(_end - _next));
			_next += take;
			count -= take;
		}
	}

	void raise_malformed(const char* what)
	{
		throw std::ios_base::failure(what);
	}

	void header_t::read(istream_t& in)
	{
		const auto format = in.read<std::int32_t>();
		if (format != kFormatVersion) {
			report_and_terminate(fmt::format(
			    "Unsupported address library format: {}\nCompiled IDDatabase version: {}\nThis means this script "
			    "extender plugin is incompatible with the address library available for this version of the game, and "
			    "thus does not support it.",
			    static_cast<std::uint32_t>(format), kFormatVersion));
		}
		version.major = static_cast<std::uint16_t>(in.read<std::int32_t>());
		version.minor = static_cast<std::uint16_t>(in.read<std::int32_t>());
		version.patch = static_cast<std::uint16_t>(in.read<std::int32_t>());
		version.build = static_cast<std::uint16_t>(in.read<std::int32_t>());

		const auto name_length = in.read<std::int32_t>();
		if (name_length < 0) {
			raise_malformed("negative name length in address library file");
		}
		// A 25-byte name keeps 19 bytes and skips 6, so the stream still stands at the pointer
		// size.
		const auto kept = std::min<std::size_t>(static_cast<std::size_t>(name_length), sizeof name - 1);
		for (std::size_t i = 0; i < kept; ++i) {
			name[i] = in.read<char>();
		}
		name[kept] = '\0';
		in.skip(static_cast<std::size_t>(name_length) - kept);

		pointer_size = in.read<std::int32_t>();
		address_count = in.read<std::uint32_t>();
	}

	void check_record_count(const header_t& header, const istream_t& in)
	{
		if (header.address_count == 0) {
			raise_malformed("address library file without records");
		}
		if (header.address_count > in.remaining()) {
			raise_malformed("address library file counts more records than it can hold");
		}
	}
}
