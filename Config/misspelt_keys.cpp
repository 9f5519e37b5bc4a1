// Instantiates the members of both stores used here, as ini.cpp does for its own.
#define SI_IMPLEMENTATION
#include "Config/misspelt_keys.h"

#include "Config/letter_case.h"

#include <algorithm>

namespace DKUtil::Config::detail
{
	namespace
	{
		// Letter case kept; every key line is an entry of its own.
		using SpelledStore = CSimpleIniCaseA;

		struct KeyLine
		{
			const char* section;
			const char* key;
			const char* value;
			int order;  // rises from line to line
		};

		// Every key line the store holds, in file order.
		std::vector<KeyLine> KeyLines(const SpelledStore& store)
		{
			std::vector<KeyLine> lines;
			ForEachKey(store, [&](const char* section, const char* key) {
				SpelledStore::TNamesDepend values;
				store.GetAllValues(section, key, values);
				for (const auto& value : values) {
					lines.push_back({ section, key, value.pItem, value.nOrder });
				}
			});
			std::ranges::sort(lines, {}, &KeyLine::order);
			return lines;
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

		// A header line without its "]" gives the store a section name that runs
		// on into the lines after it; only the header line is shown.
		std::string HeaderLine(std::string_view section)
		{
			return std::string { section.substr(0, section.find_first_of("\r\n")) };
		}
	}

	std::optional<std::vector<MisspeltKey>> LoadCheckingSpellings(
	    IniStore& store, const std::string& text, const BindingMap& map)
	{
		// Read as the store reads: the same options for the lines' grammar.
		SpelledStore spelled;
		spelled.SetMultiKey(true);
		spelled.SetMultiLine(store.IsMultiLine());
		spelled.SetQuotes(store.UsingQuotes());
		spelled.SetAllowKeyOnly(store.GetAllowKeyOnly());
		if (store.LoadData(text) < 0 || spelled.LoadData(text) < 0) {
			return std::nullopt;
		}

		const auto lines = KeyLines(spelled);
		std::vector<MisspeltKey> misspelt;
		for (const auto& line : lines) {
			if (const auto bound = MisspeltBinding(line.key, map)) {
				misspelt.push_back({ line.key, HeaderLine(line.section), *bound });
				store.Delete(line.section, std::string { *bound }.c_str());
			}
		}
		if (misspelt.empty()) {
			return misspelt;
		}
		// The exactly spelled lines again, into the entries just removed.
		for (const auto& line : lines) {
			if (map.contains(line.key) && store.SetValue(line.section, line.key, line.value) < 0) {
				return std::nullopt;
			}
		}
		return misspelt;
	}
}
