#include "Config/misspelt_keys.h"

#include "Config/letter_case.h"

#include <algorithm>

namespace DKUtil::Config::detail
{
	namespace
	{
		bool IsSpace(char c)
		{
			return c == ' ' || c == '\t';
		}

		std::string_view Trimmed(std::string_view text)
		{
			while (!text.empty() && IsSpace(text.front())) {
				text.remove_prefix(1);
			}
			while (!text.empty() && IsSpace(text.back())) {
				text.remove_suffix(1);
			}
			return text;
		}

		// The bound key this one matches only without regard to letter case, if any.
		const std::string_view* MisspeltBinding(std::string_view key, const BindingMap& map)
		{
			if (map.contains(key)) {
				return nullptr;
			}
			for (const auto& binding : map) {
				if (EqualsInUpperCase(key, binding.first)) {
					return &binding.first;
				}
			}
			return nullptr;
		}
	}

	SpellingChecked DropMisspeltKeys(std::string_view text, const BindingMap& map)
	{
		SpellingChecked checked { std::string { text }, {} };
		// The store skips a UTF-8 byte-order mark at the start.
		std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
		std::string section;
		while (start < text.size()) {
			const auto end = std::min(text.find_first_of("\r\n", start), text.size());
			const auto line = Trimmed(text.substr(start, end - start));
			if (line.starts_with('[')) {
				if (const auto close = line.find(']'); close != std::string_view::npos) {
					section = Trimmed(line.substr(1, close - 1));
				}
			} else if (!line.starts_with(';') && !line.starts_with('#')) {
				const auto equals = line.find('=');
				const auto key = Trimmed(line.substr(0, equals));
				if (equals != std::string_view::npos && !key.empty()) {
					if (const auto bound = MisspeltBinding(key, map)) {
						checked.misspelt.push_back({ std::string { key }, section, *bound });
						checked.text.replace(start, end - start, end - start, ' ');
					}
				}
			}
			start = end + 1;
		}
		return checked;
	}
}
