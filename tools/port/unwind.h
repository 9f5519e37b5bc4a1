#pragma once
// A game's functions as its exception directory lays them out: each part of
// code that has an unwind entry, and the cold parts chained to it.
#include "REL/pe_image.h"
#include "support/error.h"

#include <cstdint>
#include <map>
#include <vector>

namespace port
{
	// The code from begin up to end, as RVAs.
	struct CodeRange
	{
		std::uint32_t begin;
		std::uint32_t end;
	};

	class FunctionTable
	{
	public:
		// Every entry and its unwind info read; an Error when any of them cannot
		// be, since a part left unread could belong to any function.
		static Result<FunctionTable> read(const REL::PeImage& image);

		// The entry that begins at the start, and every entry chained to it,
		// followed transitively, in address order.
		[[nodiscard]] Result<std::vector<CodeRange>> extent(std::uint64_t start) const;

	private:
		std::map<std::uint32_t, CodeRange> entries_;              // by begin
		std::multimap<std::uint32_t, std::uint32_t> chained_to_;  // a part's begin, and each part chained to it
	};
}
