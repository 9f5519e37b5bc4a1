// Fuzz target for the settings reader: any file either loads, or gives the one
// load-failure prompt and applies nothing. Read from the file or from the same
// text, it gives the same value and prompts; every prompt is UTF-8 and shows
// at most 200 characters of a value. Once the spellings are checked, the store
// holds no key of another letter case than the bound one.
// The check of spellings loads a store of its own, so its members are instantiated here too.
#define SI_IMPLEMENTATION
#include "Config/ini.h"
#include "Config/ini_text.h"
#include "Config/letter_case.h"
#include "Config/misspelt_keys.h"
#include "tests/support/fake_prompt.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace
{
	namespace fs = std::filesystem;
	using DKUtil::Config::detail::Boolean;

	void require(bool condition)
	{
		if (!condition) {
			std::abort();
		}
	}

	fs::path scratch_file()
	{
		const fs::path folder { VANTREL_SCRATCH_DIR };
		fs::create_directories(folder);
		return folder / ("vantrel-fuzz-" + std::to_string(getpid()) + "-settings.ini");
	}

	struct Parsed
	{
		bool value;
		std::vector<std::string> details;
	};

	// Parses the file at the path, or the text when it is given; messages name the file as "Vantrel.ini".
	Parsed parse(const fs::path& path, const char* text)
	{
		Boolean setting { "bMO2Compatibility", "General" };
		DKUtil::Config::detail::BindingMap map;
		map.try_emplace(setting.GetKey(), &setting, setting.GetSection());
		prompts_seen().clear();
		DKUtil::Config::detail::Ini ini { 0, text ? "Vantrel.ini" : path.string(), map };
		ini.Parse(text);
		Parsed parsed { setting.GetData(), {} };
		for (auto seen : prompts_seen()) {
			if (const auto at = seen.detail.find(path.string()); !text && at != std::string::npos) {
				seen.detail.replace(at, path.string().size(), "Vantrel.ini");
			}
			parsed.details.push_back(std::move(seen.detail));
		}
		return parsed;
	}

	// Code points of well-formed UTF-8, or -1; an independent reading, not the reader's own.
	long utf8_characters(std::string_view text)
	{
		long count = 0;
		for (std::size_t i = 0; i < text.size(); ++count) {
			const auto lead = static_cast<unsigned char>(text[i]);
			const std::size_t length = lead < 0x80         ? 1
			                           : (lead >> 5) == 6  ? 2
			                           : (lead >> 4) == 14 ? 3
			                           : (lead >> 3) == 30 ? 4
			                                               : 0;
			if (length == 0 || text.size() - i < length) {
				return -1;
			}
			char32_t code = length == 1 ? lead : lead & (0x7F >> length);
			for (std::size_t k = 1; k < length; ++k) {
				const auto next = static_cast<unsigned char>(text[i + k]);
				if ((next & 0xC0) != 0x80) {
					return -1;
				}
				code = code << 6 | (next & 0x3F);
			}
			const char32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
			if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
				return -1;
			}
			i += length;
		}
		return count;
	}

	// The UTF-8 text as UTF-16 code units in the byte order given.
	std::string to_utf16(std::string_view text, bool big_endian)
	{
		std::string out;
		const auto unit = [&](char16_t value) {
			const auto high = static_cast<char>(value >> 8);
			const auto low = static_cast<char>(value & 0xFF);
			out += big_endian ? high : low;
			out += big_endian ? low : high;
		};
		for (std::size_t i = 0; i < text.size();) {
			const auto lead = static_cast<unsigned char>(text[i]);
			const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
			char32_t code = length == 1 ? lead : lead & (0x7F >> length);
			for (std::size_t k = 1; k < length; ++k) {
				code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
			}
			if (code >= 0x10000) {
				unit(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
				unit(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
			} else {
				unit(static_cast<char16_t>(code));
			}
			i += length;
		}
		return out;
	}

	// Once loaded with the spellings checked, the store holds the bound key in no
	// other spelling, and each other spelling named differs from it in letter case only.
	void check_spellings(const std::string& text)
	{
		using namespace DKUtil::Config::detail;
		Boolean setting { "bMO2Compatibility", "General" };
		BindingMap map;
		map.try_emplace(setting.GetKey(), &setting, setting.GetSection());
		IniStore store;
		store.SetUnicode(true);
		const auto misspelt = LoadCheckingSpellings(store, text, map);
		require(misspelt.has_value());
		for (const auto& named : *misspelt) {
			require(named.key != setting.GetKey() && EqualsInUpperCase(named.key, setting.GetKey()));
			require(named.section.find_first_of("\r\n") == std::string::npos);
		}
		ForEachKey(store, [&](const char*, const char* key) {
			require(!EqualsInUpperCase(key, setting.GetKey()) || key == setting.GetKey());
		});
	}

	void check_prompt(std::string_view detail)
	{
		require(utf8_characters(detail) >= 0);
		constexpr std::string_view value_label = ", Value: ";
		if (const auto at = detail.find(value_label); detail.find("\nValue type mismatch!\n") != std::string::npos) {
			require(at != std::string::npos);
			// A value may hold an ellipsis of its own, so only one past 200 characters must end with the cut's.
			const auto value = detail.substr(at + value_label.size());
			const auto characters = utf8_characters(value);
			require(characters <= 200 || (characters == 201 && value.ends_with("\xE2\x80\xA6")));
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	static const auto path = scratch_file();
	static const bool quiet = [] {
		spdlog::set_level(spdlog::level::off);  // the warnings about letter case would flood the output
		return true;
	}();
	(void)quiet;
	const std::string_view bytes { reinterpret_cast<const char*>(data), size };
	std::ofstream { path, std::ios::binary | std::ios::trunc }.write(bytes.data(), static_cast<std::streamsize>(size));

	const auto from_file = parse(path, nullptr);
	for (const auto& detail : from_file.details) {
		check_prompt(detail);
	}

	const auto decoded = DKUtil::Config::detail::DecodeIniText(bytes);
	if (!decoded) {
		require(!from_file.value);
		require(from_file.details.size() == 1 && from_file.details[0].starts_with("DKU_C: Parser#0: Loading failed!"));
		return 0;
	}
	require(decoded->find('\0') == std::string::npos && utf8_characters(*decoded) >= 0);
	if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
		require(to_utf16(*decoded, bytes[0] == '\xFE') == bytes.substr(2));
	} else {
		require(*decoded == bytes);
	}

	check_spellings(*decoded);
	const auto from_text = parse(path, decoded->c_str());
	require(from_text.value == from_file.value && from_text.details == from_file.details);
	return 0;
}
