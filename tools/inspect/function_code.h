#pragma once
// Every instruction of a function's parts, decoded one after another from each
// part's start, as x86-64 code.
#include "support/error.h"
#include "tools/inspect/pe_image.h"
#include "tools/inspect/unwind.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace inspect
{
	struct Instruction
	{
		std::uint64_t rva;
		std::uint8_t length;
		std::optional<std::uint64_t> call_target;  // for a relative call
		bool plain_call = false;                   // E8 and its 32-bit displacement alone, as the plugin patches
	};

	// In address order over all parts; an Error names the first instruction
	// that does not decode, or a part that is not in the image.
	Result<std::vector<Instruction>> decode_function(const PeImage& image, std::span<const CodeRange> parts);
}
