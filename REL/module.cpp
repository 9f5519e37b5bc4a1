#include "REL/module.h"

#include "REL/section_table.h"
#include "REL/version_text.h"
#include "support/report.h"
#include "support/text.h"

#include <fmt/format.h>

#include <map>
#include <vector>

namespace REL
{
	Module::Module(Key, std::uint64_t base)
	{
		if (base == 0) {
			report_and_terminate("failed to initializing module info with null module base");
		}
		base_ = base;
		segments_ = read_segments(reinterpret_cast<const std::byte*>(base), base);

		filename_ = process_host_name();
		const auto version = read_product_version(filename_);
		if (!version) {
			// The report reads its message as UTF-8.
			report_and_terminate(fmt::format(
			    "Failed to read the game version from:\n{}", wide_to_utf8(filename_).value_or("[ProcessHost]")));
		}
		version_ = *version;
	}

	const Module& Module::get(HMODULE handle)
	{
		static std::map<std::uint64_t, Module> registry;
		const auto base = reinterpret_cast<std::uintptr_t>(handle) & ~std::uintptr_t { 3 };
		return registry.try_emplace(base, Key {}, base).first->second;
	}

	const Module& Module::get()
	{
		// Wide calls: a narrow path loses every letter outside the ANSI code page.
		const std::wstring name { process_host_name() };
		return get(GetModuleHandleW(name.c_str()));
	}

	std::wstring_view process_host_name()
	{
		static std::wstring text(MAX_PATH + 1, L' ');
		text.resize(MAX_PATH + 1);
		const DWORD count = GetModuleFileNameW(nullptr, text.data(), MAX_PATH + 1);
		if (count == 0) {
			text = L"[ProcessHost]";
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
		return parse_version_text({ text, length });
	}
}
