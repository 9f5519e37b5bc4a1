/*
 * Describes a loaded module by its base address, its segments and the game's version. Module::get
 * builds one description per base and keeps it; the constructor reads the segments from the mapped
 * headers, and takes path and version from the process's executable. A null base or an unreadable
 * version ends the process with a report.
 */
#include "REL/Module.h"

#include "REL/SectionTable.h"
#include "REL/VersionText.h"
#include "support/report.h"
#include "support/text.h"

#include <fmt/format.h>

#include <map>
#include <vector>

namespace REL
{
	namespace
	{
		// The report reads its message as UTF-8.
		std::string readable_path(std::string_view narrow, const std::optional<std::wstring>& wide)
		{
			if (wide) {
				if (auto utf8 = wide_to_utf8(*wide)) {
					return *utf8;
				}
			}
			return std::string { narrow };
		}
	}

	Module::Module(Key, std::uint64_t base)
	{
		if (base == 0) {
			report_and_terminate("failed to initializing module info with null module base");
		}
		base_ = base;
		segments_ = read_segments(reinterpret_cast<const std::byte*>(base), base);

		const auto host_name = process_host_name();
		// GetModuleFileNameA writes the path in the code page of the file functions, not in UTF-8.
		const auto filename = file_text_to_wide(host_name);
		const auto version = filename ? read_product_version(*filename) : std::nullopt;
		if (!version) {
			report_and_terminate(
			    fmt::format("Failed to read the game version from:\n{}", readable_path(host_name, filename)));
		}
		filename_ = *filename;
		version_ = *version;
	}

	const Module& Module::get(HMODULE handle)
	{
		static std::map<std::uint64_t, Module> registry;
		// The low two bits of a module handle can carry loader flags; with them cleared,
		// 0x140000002 and 0x140000000 share one entry.
		const auto base = reinterpret_cast<std::uintptr_t>(handle) & ~std::uintptr_t { 3 };
		// Constructs only for a new base; map nodes stay put, so returned references remain valid
		// as others are added.
		return registry.try_emplace(base, Key {}, base).first->second;
	}

	const Module& Module::get()
	{
		// Copied, because the view points into a buffer that the next process_host_name call
		// rewrites.
		const std::string name { process_host_name() };
		return get(GetModuleHandleA(name.c_str()));
	}

	std::string_view process_host_name()
	{
		static std::string text(MAX_PATH + 1, ' ');
		text.resize(MAX_PATH + 1);
		const DWORD count = GetModuleFileNameA(nullptr, text.data(), MAX_PATH + 1);
		if (count == 0) {
			text = "[ProcessHost]";
			return text;
		}
		return { text.data(), count };
	}

	std::optional<Version> read_product_version(const std::wstring& path)
	{
		const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
		if (size == 0) {
			return std::nullopt;
		}
		std::vector<std::byte> info(size);
		if (!GetFileVersionInfoW(path.c_str(), 0, size, info.data())) {
			return std::nullopt;
		}
		wchar_t* text = nullptr;
		UINT length = 0;
		if (!VerQueryValueW(
		        info.data(), L"\\StringFileInfo\\040904B0\\ProductVersion", reinterpret_cast<void**>(&text), &length)) {
			return std::nullopt;
		}
		// text points into info, so it is parsed while info is alive.
		return parse_version_text({ text, length });
	}
}
