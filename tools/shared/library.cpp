/*
 * Finds and reads the address library that belongs to a game. The path helpers build the plugin
 * folder from the game's path and compare names as UTF-8 text without regard to ASCII case.
 * read_library opens the file, hands it to the REL::database reader and copies the outcome into a
 * LibraryReading. A file that opens but does not parse is still a successful Result, with the
 * report set; an Error means it could not be opened.
 */
#include "tools/shared/library.h"

#include "tools/shared/shown_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace tools
{
	namespace fs = std::filesystem;

	namespace
	{
		bool same_name_ignoring_case(std::string_view a, std::string_view b)
		{
			// Folds A to Z alone. Other UTF-8 bytes have to match exactly.
			const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
			return std::ranges::equal(a, b, {}, lower, lower);
		}

		std::string file_name(const fs::path& path)
		{
			const auto text = path.filename().u8string();
			return { text.begin(), text.end() };
		}

		fs::path plugins_folder(const fs::path& game)
		{
			return game.parent_path() / "Data" / "SFSE" / "Plugins";
		}

		fs::path absolute_normal(const fs::path& path)
		{
			std::error_code error;
			const auto absolute = fs::absolute(path, error);
			// Normalizing is purely textual, resolving "." and ".." without touching the disk, so
			// the path need not exist. If it cannot be made absolute, it is used as given.
			return (error ? path : absolute).lexically_normal();
		}

		// In UTF-8 with / between the parts, as two paths are compared.
		std::string generic_text(const fs::path& path)
		{
			const auto text = path.generic_u8string();
			return { text.begin(), text.end() };
		}

		std::string why(REL::database::Fault fault, const REL::database::header_t& header)
		{
			using REL::database::Fault;
			switch (fault) {
			case Fault::ends_in_header: return "the file is too short: it ends inside its header";
			case Fault::negative_name_length: return "its header gives its name a negative length";
			case Fault::no_records: return "its header counts no records";
			case Fault::count_past_end:
				return fmt::format("its header counts {} records, more than the file holds", header.address_count);
			case Fault::ends_in_records: return "the file is too short: it ends inside its records";
			case Fault::scaled_without_pointer_size:
				return "a record scales its offset by the header's pointer size, which is 0";
			case Fault::unknown_type: return "a record has an unknown type";
			}
			// Kept outside the switch, which has no default, to cover a value that matches none of
			// its cases.
			return "it stops for a reason the inspector does not know";
		}
	}

	REL::database::Platform platform_next_to(const fs::path& game)
	{
		// A bare file name has an empty parent, which cannot be listed, so the current folder
		// stands in for it.
		const auto folder = game.parent_path().empty() ? fs::path { "." } : game.parent_path();
		bool steam = false;
		// Listing the folder makes the match independent of the file system's own case rules. This
		// constructor throws when the folder cannot be opened.
		for (const auto& entry : fs::directory_iterator { folder }) {
			std::error_code error;
			steam = steam || (same_name_ignoring_case(file_name(entry.path()), REL::database::kSteamLibrary) &&
			                     entry.is_regular_file(error));
		}
		return REL::database::platform_for(steam);
	}

	bool is_plugin_library_name(const fs::path& library, const std::string& plugin_name)
	{
		return same_name_ignoring_case(file_name(library), plugin_name);
	}

	fs::path plugin_library(const fs::path& game, const REL::Version& version, REL::database::Platform platform)
	{
		return plugins_folder(game) / REL::database::library_file_name(version, platform);
	}

	bool in_plugins_folder(const fs::path& game, const fs::path& library)
	{
		// The file's immediate parent has to be the folder itself; a library in a subfolder of
		// Plugins does not count.
		return same_name_ignoring_case(
		    generic_text(absolute_normal(library).parent_path()), generic_text(absolute_normal(plugins_folder(game))));
	}

	std::string report_path(const fs::path& path)
	{
		std::error_code error;
		const auto absolute = fs::absolute(path, error);
		const auto text = (error ? path : absolute).u8string();
		return shown({ reinterpret_cast<const char*>(text.data()), text.size() });
	}

	Result<LibraryReading> read_library(
	    const fs::path& path, const REL::Version& game, REL::database::Platform platform)
	{
		namespace database = REL::database;
		std::error_code error;
		LibraryReading reading;
		// Tested before the regular-file check below, which would turn a folder into an Error
		// instead of a report.
		if (fs::is_directory(path, error)) {
			reading.report = database::kOpenFailedReport;
			return reading;
		}
		database::FileSource source;
		if (!fs::is_regular_file(path, error) || !source.open(path).ok()) {
			return fail("cannot be read");
		}
		// Started after the file is open, so opening is not part of decode_ms.
		const auto start = std::chrono::steady_clock::now();
		database::istream_t in { source };
		database::OwnedTable read;
		const auto shown_path = report_path(path);
		const auto result = database::read_library(in, read, { shown_path, game, platform });
		// Copied before the result is checked, so a failed reading still carries whatever header
		// was read; header_read tells whether it counts.
		reading.header = read.header;
		reading.header_read = read.header_read;
		if (!result) {
			reading.report = result.error().message;
			// Without a fault the report stands alone and why stays empty.
			if (read.fault) {
				reading.why = why(*read.fault, read.header);
			}
			return reading;
		}
		reading.in_order = read.in_order;
		reading.table = std::move(read.table);
		reading.decode_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
		return reading;
	}
}
