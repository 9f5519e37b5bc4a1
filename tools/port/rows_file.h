#pragma once
// kCallSites as C++: a row to paste, and the table in Plugin/shared/call_sites.h
// read back and written again in the layout clang-format gives it, with a
// new row put in so that none is shadowed.
#include "Plugin/shared/call_sites.h"
#include "REL/version.h"
#include "support/error.h"

#include <string>
#include <string_view>
#include <vector>

namespace port
{
	// The row on one line, to paste into kCallSites.
	std::string row_code(const CallSiteRow& row);

	struct RowsFile
	{
		std::string before;             // up to the table's first line, that line included
		std::vector<CallSiteRow> rows;  // the made-for row first
		std::string after;              // from the line that ends the table
		std::string line_end;           // the file's own, "\n" or "\r\n"
	};

	// The text around the table and its rows, the made-for row's version given
	// as the build knows it, since the file names it by its macro. An Error
	// says why the text is not the table in the form this writes it.
	Result<RowsFile> parse_rows_file(std::string_view text, const REL::Version& made_for);

	std::string rows_file_text(const RowsFile& file);

	struct RowsChange
	{
		enum class Kind
		{
			added,
			replaced,
			merged,     // with the other platform's equal row, into one for both
			split,      // a row for both platforms, into one for each
			unchanged,  // the rows had it already
		};
		Kind kind;
		std::string text;  // what changed, to end a sentence "found all seven sites …: "
	};

	// Puts a platform's row among the rows: in place of its platform's row, in
	// one for both platforms with the other platform's equal row, or beside the
	// other platform's, Steam's first; a row for both platforms that differs is
	// split in two. The made-for row stays first and as it is: an Error where
	// the row would change it. The file is named in the change's text.
	Result<RowsChange> put_row(std::vector<CallSiteRow>& rows, const CallSiteRow& row, std::string_view file);

	// As --json names the kind.
	std::string_view change_name(RowsChange::Kind kind);
}
