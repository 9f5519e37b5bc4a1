#pragma once
// A function's parts as the porter reads them, for a maintainer to finish a
// port by hand: each instruction its paths reach in Intel syntax at its RVA,
// each jump table and each run of bytes no path reaches marked as such.
#include "REL/pe_image.h"
#include "REL/platform.h"
#include "support/error.h"
#include "tools/port/call_block.h"
#include "tools/port/function_code.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace port
{
	// A line a part and a line an instruction, table or run of data; call
	// targets and what operands refer to are named where the names know them.
	std::string disassembly(
	    const REL::PeImage& image, const FunctionCode& code, std::uint64_t start, const Names& names);

	struct DisasmFiles
	{
		std::filesystem::path game;
		std::string function;                          // its id, or 0x and its RVA
		std::optional<std::filesystem::path> library;  // else the one the plugin loads, where it is
		std::optional<REL::database::Platform> platform;
	};

	struct Listing
	{
		bool listed = false;  // else the function has no listing, and the last line says why
		std::string text;     // for the output stream
	};

	// The listing, or an Error that says which input does not read, and why.
	Result<Listing> disasm_files(const DisasmFiles& files);
}
