#pragma once
// A game's code as the porter and the disassembly read it: its functions by
// their ids and back, each decoded along its paths, and what its code refers to.
#include "REL/address_library.h"
#include "REL/pe_image.h"
#include "support/error.h"
#include "tools/port/function_code.h"
#include "tools/port/unwind.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace port
{
	class GameCode
	{
	public:
		// The table is sorted by id; it may be empty, for a game read without its library.
		GameCode(const REL::PeImage& image, std::span<const REL::database::id_offset_entry> table);

		[[nodiscard]] std::optional<std::uint64_t> offset_of(std::uint64_t id) const;

		// Every id whose offset is exactly the RVA.
		[[nodiscard]] std::vector<std::uint64_t> ids_at(std::uint64_t rva) const;

		// The function that starts at the RVA, decoded once, since many sites may lie in one function.
		[[nodiscard]] const Result<FunctionCode>& code_of(std::uint64_t start) const;

		// What the code at one address refers to, as another build of the game names it too, where
		// that can be known: "id 139675", "import KERNEL32.dll!GetTickCount", "text \"…\"".
		[[nodiscard]] std::optional<std::string> named(std::uint64_t rva) const;

	private:
		[[nodiscard]] Result<FunctionCode> decode(std::uint64_t start) const;

		const REL::PeImage& image_;
		std::span<const REL::database::id_offset_entry> table_;
		std::vector<REL::database::id_offset_entry> by_offset_;
		Result<FunctionTable> functions_;
		std::map<std::uint64_t, std::string> imports_;
		mutable std::map<std::uint64_t, Result<FunctionCode>> code_;  // by the function's start
	};
}
