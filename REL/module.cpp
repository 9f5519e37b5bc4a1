/*
 * Describes a loaded module once per base address and keeps the result in a registry. A null base,
 * unreadable headers or a missing version ends the process, so a descriptor that is returned is
 * complete.
 */
#include "REL/module.h"

#include "REL/section_table.h"
#include "support/report.h"
#include "support/text.h"

#include <fmt/format.h>

#include <map>

namespace REL
{
	Module::Module(Key, std::uint64_t base)
	{
		if (base == 0) {
			report_and_terminate("failed to initializing module info with null module base");
		}
		base_ = base;
		auto segments = read_segments(mapped_headers(base), base);
		if (!segments) {
			report_and_terminate(fmt::format("Failed to read the module's headers: {}", segments.error().message),
			    segments.error().site);
		}
		segments_ = *segments;

		filename_ = process_host_name();
		const auto version = read_product_version(filename_);
		if (!version) {
			// The report reads its message as UTF-8.
			report_and_terminate(fmt::format(
			    "Failed to read the game version from:\n{}", wide_to_utf8(filename_).value_or("[ProcessHost]")));
		}
		version_ = *version;
	}

	const Module& Module::get(const void* handle)
	{
		// Map nodes do not move, so references handed out earlier survive later insertions.
		static std::map<std::uint64_t, Module> registry;
		// Clears the two flag bits: 0x140000002 and 0x140000000 give the same descriptor.
		const auto base = reinterpret_cast<std::uintptr_t>(handle) & ~std::uintptr_t { 3 };
		return registry.try_emplace(base, Key {}, base).first->second;
	}
}
