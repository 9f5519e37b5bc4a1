#include "standin/function_parts.h"

#include "REL/unwind_info.h"
#include "standin/game.h"

#include <windows.h>

#include <fmt/format.h>

#include <cstdint>
#include <cstring>

namespace
{
	std::uintptr_t base()
	{
		return reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
	}

	std::uintptr_t rva(const void* address)
	{
		return reinterpret_cast<std::uintptr_t>(address) - base();
	}

	const RUNTIME_FUNCTION* entry_at(const void* address)
	{
		DWORD64 image = 0;
		return RtlLookupFunctionEntry(reinterpret_cast<DWORD64>(address), &image, nullptr);
	}

	// The entry a part's unwind data chains to, followed to the function's own entry.
	RUNTIME_FUNCTION primary(RUNTIME_FUNCTION entry)
	{
		for (;;) {
			const auto* info = reinterpret_cast<const std::uint8_t*>(base() + entry.UnwindData);
			const auto chained = REL::pe::chained_entry_offset(info[0], info[2]);
			if (!chained) {
				return entry;
			}
			std::memcpy(&entry, info + *chained, sizeof entry);
		}
	}

	std::string function_fault(std::uint64_t id, const void* function)
	{
		const auto* entry = entry_at(function);
		if (!entry || entry->BeginAddress != rva(function)) {
			return fmt::format(
			    "id {} at rva 0x{:X} is not the start of a function with unwind data", id, rva(function));
		}
		return {};
	}
}

namespace function_parts
{
	std::string fault()
	{
		for (int n = 1; n <= game::kSites; ++n) {
			const auto& site = game::site(n);
			if (auto text = function_fault(site.id, site.function); !text.empty()) {
				return text;
			}
			const auto* part = entry_at(site.call);
			if (!part || primary(*part).BeginAddress != rva(site.function)) {
				return fmt::format(
				    "site {} at rva 0x{:X} lies in no part of its function {}", n, rva(site.call), site.id);
			}
		}
		for (const auto& callee : game::callees()) {
			if (auto text = function_fault(callee.id, callee.function); !text.empty()) {
				return text;
			}
		}
		return {};
	}
}
