#include "tools/inspect/inspection.h"

#include "Plugin/shared/call_sites.h"
#include "Plugin/shared/plugin_info.h"
#include "Plugin/shared/row_choice.h"
#include "REL/address_library.h"
#include "REL/version_text.h"
#include "tools/shared/shown_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace inspect
{
	using tools::in_plugins_folder;
	using tools::is_plugin_library_name;
	using tools::LibraryReading;
	using tools::plugin_library;
	using tools::read_game;
	using tools::read_library;
	using tools::report_path;
	using tools::shown;
	using tools::take_platform;

	namespace
	{
		namespace fs = std::filesystem;

		std::string plugin_name()
		{
			return fmt::format("{} {}", Plugin::kName, Plugin::kRelease);
		}

		// A report of two lines reads whole on one; of a longer one, its first line.
		std::string headline(const std::string& report)
		{
			const auto first = report.find('\n');
			if (first == std::string::npos) {
				return report;
			}
			if (report.find('\n', first + 1) != std::string::npos) {
				return report.substr(0, first);
			}
			auto line = report.substr(0, first);
			line.erase(line.find_last_not_of(' ') + 1);
			return line + ' ' + report.substr(first + 1);
		}

		Verdict bad_input(const fs::path& path, std::string_view why)
		{
			return { Verdict::Kind::bad_input, fmt::format("vantrel-inspect: {}: {}", report_path(path), why), {}, {} };
		}

		Verdict stops(const std::string& report)
		{
			return { Verdict::Kind::stops,
				fmt::format("{} would end the game with: {}", plugin_name(), headline(report)), report, {} };
		}

		// The player's text, and why the file does not read where the text leaves it unsaid.
		Verdict does_not_read(const LibraryReading& reading)
		{
			auto verdict = stops(*reading.report);
			if (reading.why) {
				verdict.line += fmt::format(" ({})", *reading.why);
			}
			return verdict;
		}

		// The plugin opens one name only in its folder.
		std::optional<Verdict> misnamed(const Inspection& inspection)
		{
			const auto& game = inspection.game;
			const auto& name = inspection.load_name;
			if (!inspection.library_in_plugins_folder || is_plugin_library_name(inspection.library, name)) {
				return std::nullopt;
			}
			const auto given = inspection.library.filename().u8string();
			return Verdict { Verdict::Kind::stops,
				fmt::format("{} would not load this library: for game version {} on {} it loads only {}, not {}",
				    plugin_name(), game.version.string("."), REL::database::platform_name(game.platform), name,
				    shown(std::string_view { reinterpret_cast<const char*>(given.data()), given.size() })),
				{}, {} };
		}
	}

	Inspection inspect(const fs::path& game, const std::optional<fs::path>& library,
	    const std::optional<REL::database::Platform>& platform)
	{
		Inspection result;
		result.game.path = game;
		if (const auto read = read_game(result.game); !read) {
			result.verdict = bad_input(game, read.error().message);
			return result;
		}

		take_platform(result.game, platform);
		result.library_given = library.has_value();
		result.library = library.value_or(plugin_library(game, result.game.version, result.game.platform));
		result.library_in_plugins_folder = !result.library_given || in_plugins_folder(game, result.library);
		result.load_name = REL::database::library_file_name(result.game.version, result.game.platform);
		std::error_code error;
		// As the plugin, which opens whatever stands under the name.
		result.library_found = result.library_given || fs::exists(result.library, error);
		if (!result.library_found) {
			result.verdict = stops(REL::database::missing_file_report(report_path(result.library)));
			return result;
		}

		auto reading_result = read_library(result.library, result.game.version, result.game.platform);
		if (!reading_result) {
			result.verdict = bad_input(result.library, reading_result.error().message);
			return result;
		}
		result.reading = std::move(reading_result).value();
		const auto& reading = *result.reading;
		// The plugin checks the version before it decodes the records.
		std::optional<Verdict> mismatch;
		if (reading.header_read && reading.header.version != result.game.version) {
			mismatch = stops(REL::database::version_mismatch_report(reading.header.version));
			mismatch->line += fmt::format(" (the game is {})", result.game.version.string("."));
		}
		const auto wrong_name = misnamed(result);
		if (reading.report) {
			result.verdict = wrong_name.value_or(mismatch.value_or(does_not_read(reading)));
			return result;
		}

		// Without a row of its own, the game gets the made-for row and the version warning.
		const auto choice = ChooseRow(kCallSites, result.game.version, result.game.platform);
		result.sites = inspect_sites(*result.game.image, reading.table, choice);
		if (const auto first = wrong_name ? wrong_name : mismatch) {
			result.verdict = *first;
			return result;
		}
		for (const auto& site : result.sites) {
			if (site.report) {
				result.verdict = stops(*site.report);
				return result;
			}
		}
		result.verdict = { Verdict::Kind::patchable,
			fmt::format("{} can patch all seven sites of this game", plugin_name()), {}, {} };
		result.verdict.warning = VersionWarning(choice);
		if (result.verdict.warning) {
			result.verdict.line += fmt::format(", and warns: {}", *result.verdict.warning);
		}
		return result;
	}

	int exit_code(const Verdict& verdict)
	{
		switch (verdict.kind) {
		case Verdict::Kind::patchable: return 0;
		case Verdict::Kind::stops: return 1;
		case Verdict::Kind::bad_input: return 2;
		}
		return 2;
	}
}
