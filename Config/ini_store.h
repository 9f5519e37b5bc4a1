#pragma once
// The INI store of the settings kit, and walking its keys.
#include <SimpleIni.h>

namespace DKUtil::Config::detail
{
	// Section and key names without regard to letter case, text passed through as bytes.
	using IniStore = CSimpleIniTempl<char, SI_NoCase<char>, SI_ConvertA<char>>;

	// Calls visit(section, key) for every key of every section, in the store's order.
	template <class Store, class Visit>
	void ForEachKey(const Store& store, Visit&& visit)
	{
		typename Store::TNamesDepend sections;
		store.GetAllSections(sections);
		for (const auto& section : sections) {
			typename Store::TNamesDepend keys;
			store.GetAllKeys(section.pItem, keys);
			for (const auto& key : keys) {
				visit(section.pItem, key.pItem);
			}
		}
	}
}
