#pragma once
// The porter: each call site of a game version's row found again in a new
// version of the game, as the same call to the same callee in the function of
// the same id, or a reason why not.
#include "Plugin/shared/call_sites.h"
#include "REL/address_library.h"
#include "REL/pe_image.h"
#include "REL/version.h"
#include "support/error.h"
#include "tools/port/rows_file.h"
#include "tools/port/unwind.h"
#include "tools/shared/game_file.h"
#include "tools/shared/library.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace port
{
	// A game read with its address library, whose table is sorted by id.
	struct PortGame
	{
		const REL::PeImage& image;
		REL::Version version;
		REL::database::Platform platform;
		std::span<const REL::database::id_offset_entry> table;
	};

	// A call in the new game's function, as a maintainer who finishes a site by hand looks at it.
	struct ListedCall
	{
		std::uint64_t rva;
		std::uint64_t target;
		std::vector<std::uint64_t> target_ids;
		bool to_callee = false;
		bool reached = true;  // false: only a straight sweep of the parts reads it
	};

	struct NewFunction
	{
		std::uint64_t start;
		std::vector<CodeRange> parts;   // none where its code does not read, as the reason says
		std::vector<ListedCall> calls;  // every relative call in the parts, in address order
	};

	struct SitePort
	{
		int number = 0;
		CallSite old_site {};
		std::optional<std::uint64_t> callee;  // its id, where the old site led to one
		std::optional<std::uint64_t> offset;  // in the new game, found as the call-th of calls
		int call = 0;
		int calls = 0;
		std::optional<std::string> reason;  // why there is no offset
		// Where the site has no offset, or one by order alone, and the new game has its function.
		std::optional<NewFunction> new_function;
	};

	// What a port came to; main alone gives each its exit code.
	enum class Outcome
	{
		unread,      // an input did not read, as the error says
		no_row,      // the rows have none for the old game
		incomplete,  // a site has no new offset
		found,       // every site has one
	};

	// A row's game, as a verdict names it.
	struct RowGame
	{
		REL::Version game;
		std::optional<REL::database::Platform> platform;
	};

	struct Port
	{
		Outcome outcome = Outcome::unread;
		std::optional<Error> error;  // which input did not read, and why
		REL::Version from;
		REL::Version to;
		REL::database::Platform from_platform {};
		REL::database::Platform platform {};  // the new game's: the new row's
		std::string from_platform_rule;       // as each game was read: given, or the rule's finding
		std::string platform_rule;
		bool listed = false;                // the sites a list names, in place of a row's
		std::vector<SitePort> sites;        // empty without a row for the old game
		std::vector<RowGame> rows;          // without a row for the old game, those there are
		std::optional<RowGame> from_row;    // the old game's row, when every site of it is found
		std::optional<CallSiteRow> row;     // when every site of a row is found
		std::optional<RowsChange> written;  // what became of the table that --write-rows names
	};

	// The sites of the old game's row among the rows, and the new game's row.
	Port port(const PortGame& old_game, const PortGame& new_game, std::span<const CallSiteRow> rows);
	// Sites listed by hand, with no row for either game.
	Port port_listed(const PortGame& old_game, const PortGame& new_game, std::span<const CallSite> sites);

	struct PortFiles
	{
		std::filesystem::path old_exe;
		std::filesystem::path old_library;
		std::filesystem::path new_exe;
		std::filesystem::path new_library;
		std::optional<std::filesystem::path> sites;       // a list of sites in place of the old game's row
		std::optional<REL::database::Platform> platform;  // both games', in place of the rule
		std::optional<std::filesystem::path> write_rows;  // the table that the new row is put in
	};

	// The porter's and the disassembly's inputs: a game, its platform given or
	// by the rule, and its address library, which must be the game's version's.
	// An Error's message says which file does not read, and why, for main to
	// put under the program's name.
	Result<tools::GameFile> read_tool_game(
	    const std::filesystem::path& exe, const std::optional<REL::database::Platform>& platform);
	Result<tools::LibraryReading> read_tool_library(const std::filesystem::path& library, const tools::GameFile& game);

	// Reads the files first: a file that does not read leaves the port unread,
	// with no sites, and its error says which and why. With a table to write,
	// the old game's row is its, and the new row is put in it.
	Port port_files(const PortFiles& files, std::span<const CallSiteRow> rows);
}
