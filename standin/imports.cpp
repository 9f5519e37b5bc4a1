/*
 * Finds a loaded module's import by name and swaps the address in its slot, so the module's later
 * calls through that slot reach the replacement. The first match is taken, whichever DLL it comes
 * from.
 */
#include "standin/imports.h"

#include <cstring>

namespace imports
{
	void* replace(HMODULE module, const char* name, void* replacement)
	{
		const auto base = reinterpret_cast<const unsigned char*>(module);
		const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
		const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
		const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
		for (auto entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
		     entry->Name; ++entry) {
			// Two parallel tables: this one still holds the names after loading, the other holds
			// the addresses, so both advance together.
			auto names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + entry->OriginalFirstThunk);
			auto slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(const_cast<unsigned char*>(base) + entry->FirstThunk);
			for (; names->u1.AddressOfData; ++names, ++slots) {
				if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) {
					continue;
				}
				const auto by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
				if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), name) != 0) {
					continue;
				}
				DWORD previous = 0;
				// The slot may be on a read-only page; the old protection is restored after the
				// write.
				VirtualProtect(slots, sizeof *slots, PAGE_READWRITE, &previous);
				const auto original = reinterpret_cast<void*>(slots->u1.Function);
				slots->u1.Function = reinterpret_cast<ULONGLONG>(replacement);
				VirtualProtect(slots, sizeof *slots, previous, &previous);
				return original;
			}
		}
		return nullptr;
	}
}
