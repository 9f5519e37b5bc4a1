#include "REL/module.h"

#include "REL/version_text.h"

#include <windows.h>

#include <vector>

namespace REL
{
	const Module& Module::get()
	{
		// Wide calls: a narrow path loses every letter outside the ANSI code page.
		const std::wstring name { process_host_name() };
		return get(GetModuleHandleW(name.c_str()));
	}

	std::span<const std::byte> mapped_headers(std::uint64_t base)
	{
		// The loader maps the headers as one region of their own protection, so the
		// region at the base ends no earlier than they do.
		MEMORY_BASIC_INFORMATION region {};
		if (!VirtualQuery(reinterpret_cast<const void*>(base), &region, sizeof region) || region.State != MEM_COMMIT) {
			return {};
		}
		return { reinterpret_cast<const std::byte*>(base), region.RegionSize };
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
