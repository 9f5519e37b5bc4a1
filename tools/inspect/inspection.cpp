#include "tools/inspect/inspection.h"

#include "Plugin/src/plugin_info.h"
#include "REL/address_library.h"
#include "REL/version_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace inspect
{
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
			return { Verdict::Kind::bad_input, fmt::format("vantrel-inspect: {}: {}", report_path(path), why), {} };
		}

		Verdict stops(const std::string& report)
		{
			return { Verdict::Kind::stops,
				fmt::format("{} would end the game with: {}", plugin_name(), headline(report)), report };
		}
	}

	Inspection inspect(const fs::path& game, const std::optional<fs::path>& library)
	{
		static_assert(kMadeForRow.sites.size() == 7, "the verdict says seven");
		Inspection result;
		result.game.path = game;
		if (const auto read = read_game(result.game); !read) {
			result.verdict = bad_input(game, read.error().message);
			return result;
		}

		result.game.platform = platform_next_to(game);
		result.library_given = library.has_value();
		result.library = library.value_or(plugin_library(game, result.game.version, result.game.platform));
		std::error_code error;
		result.library_found = result.library_given || fs::is_regular_file(result.library, error);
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
		if (reading.report) {
			result.verdict = mismatch.value_or(stops(*reading.report));
			return result;
		}

		result.sites = inspect_sites(*result.game.image, reading.table, result.game.version);
		if (mismatch) {
			result.verdict = *mismatch;
			return result;
		}
		for (const auto& site : result.sites) {
			if (site.report) {
				result.verdict = stops(*site.report);
				return result;
			}
		}
		result.verdict = { Verdict::Kind::patchable,
			fmt::format("{} can patch all seven sites of this game", plugin_name()), {} };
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
