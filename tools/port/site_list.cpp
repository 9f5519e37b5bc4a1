#include "tools/port/site_list.h"

#include "tools/port/text_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace port
{
	namespace
	{
		std::string_view trimmed(std::string_view text)
		{
			constexpr std::string_view kSpace = " \t\r";
			const auto first = text.find_first_not_of(kSpace);
			if (first == std::string_view::npos) {
				return {};
			}
			return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
		}

		std::optional<CallSite> site(std::string_view entry)
		{
			const auto plus = entry.find('+');
			if (plus == std::string_view::npos) {
				return std::nullopt;
			}
			const auto id = decimal(entry.substr(0, plus));
			const auto offset = decimal(entry.substr(plus + 1));
			if (!id || !offset) {
				return std::nullopt;
			}
			return CallSite { *id, *offset, 0 };
		}
	}

	Result<std::vector<CallSite>> parse_site_list(std::string_view text)
	{
		std::vector<CallSite> sites;
		int number = 0;
		for (std::size_t start = 0; start < text.size();) {
			const auto end = std::min(text.find('\n', start), text.size());
			const auto line = text.substr(start, end - start);
			start = end + 1;
			++number;
			const auto entry = trimmed(line.substr(0, line.find('#')));
			if (entry.empty()) {
				continue;
			}
			const auto found = site(entry);
			if (!found) {
				return fail(fmt::format("line {} is not ID+OFFSET in decimal: {}", number, trimmed(line)));
			}
			sites.push_back(*found);
		}
		if (sites.empty()) {
			return fail("lists no call site");
		}
		return sites;
	}

	Result<std::vector<CallSite>> read_site_list(const std::filesystem::path& path)
	{
		const auto text = read_text_file(path);
		if (!text) {
			return text.error();
		}
		return parse_site_list(*text);
	}
}
