// Instantiates the members of the store used here, as misspelt_keys.cpp does too.
#define SI_IMPLEMENTATION
#include "Config/ini.h"

#include "Config/error_text.h"
#include "Config/ini_text.h"
#include "Config/letter_case.h"
#include "Config/misspelt_keys.h"
#include "support/log_write.h"
#include "support/prompt.h"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace DKUtil::Config::detail
{
	namespace
	{
		// The whole text is one value: "true, false" is no Boolean.
		std::optional<bool> ParseBoolean(std::string_view text)
		{
			if (text == "0" || EqualsInUpperCase(text, "false")) {
				return false;
			}
			if (text == "1" || EqualsInUpperCase(text, "true")) {
				return true;
			}
			return std::nullopt;
		}

		const char* BooleanText(bool value)
		{
			return value ? "true" : "false";
		}

		// The C runtime's text for the current errno, at most 71 characters.
		std::string ErrnoText()
		{
			std::array<char, 72> buffer {};
			ErrorText(errno, buffer);
			return buffer.data();
		}

		// The whole file, or why it cannot be read.
		Result<std::string> ReadSettingsFile(const std::string& path)
		{
			const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file { std::fopen(path.c_str(), "rb"), &std::fclose };
			if (!file) {
				return fail(ErrnoText());
			}
			std::string bytes;
			char block[4096];
			while (const auto got = std::fread(block, 1, sizeof block, file.get())) {
				bytes.append(block, got);
			}
			if (std::ferror(file.get())) {
				return fail(ErrnoText());
			}
			return bytes;
		}

		// A prompt shows a value no longer than this many characters, then an ellipsis.
		constexpr std::size_t kShownValueLength = 200;

		// The value text is UTF-8, so it is cut between characters, never inside one.
		std::string ShownValue(std::string_view value)
		{
			std::size_t characters = 0;
			for (std::size_t i = 0; i < value.size(); ++i) {
				if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80 && characters++ == kShownValueLength) {
					return std::string { value.substr(0, i) } + "\xE2\x80\xA6";  // U+2026, the ellipsis
				}
			}
			return std::string { value };
		}
	}

	Ini::Ini(std::uint32_t id, std::string full_path, BindingMap& map) :
	    id_(id),
	    filepath_(std::move(full_path)),
	    map_(map)
	{
		ini_.SetUnicode(false);
		ini_.SetMultiKey(false);
		ini_.SetMultiLine(false);
		ini_.SetSpaces(true);
		ini_.SetQuotes(false);
		ini_.SetAllowKeyOnly(false);
	}

	Ini::~Ini() = default;

	void Ini::Parse(const char* text)
	{
		ini_.SetUnicode(true);
		if (const auto loaded = Load(text); !loaded) {
			ReportLoadFailure(loaded.error().message);
		}

		ForEachKey(ini_, [&](const char* section, const char* key) {
			const char* value = ini_.GetValue(section, key);
			if (!value) {
				return;
			}
			// Exact spelling, but under whatever section the key stands.
			const auto binding = map_.find(key);
			if (binding == map_.end()) {
				return;
			}
			auto& setting = static_cast<Boolean&>(*binding->second.first);  // only Booleans can be bound
			if (const auto parsed = ParseBoolean(value)) {
				setting.SetData(*parsed);
			} else {
				err_mismatch("Invalid bool input", key, "Boolean", value);
			}
		});
	}

	Result<void> Ini::Load(const char* text)
	{
		auto bytes = text ? Result<std::string> { std::string { text } } : ReadSettingsFile(filepath_);
		if (!bytes) {
			return std::move(bytes).error();
		}
		const auto decoded = DecodeIniText(*bytes);
		if (!decoded) {
			return decoded.error();
		}
		const auto misspelt = LoadCheckingSpellings(ini_, *decoded, map_);
		if (!misspelt) {
			return fail(ErrnoText());
		}
		for (const auto& key : *misspelt) {
			WarnMisspelt(key);
		}
		return {};
	}

	void Ini::Generate()
	{
		IniStore::TNamesDepend sections;
		ini_.GetAllSections(sections);
		for (const auto& section : sections) {
			ini_.Delete(section.pItem, nullptr);
		}

		for (const auto& [key, binding] : map_) {
			const auto& [setting, section] = binding;
			const std::string key_name { key };
			const std::string section_name { section };
			const auto value = BooleanText(static_cast<const Boolean&>(*setting).GetData());  // only Booleans are bound
			if (ini_.SetValue(section_name.c_str(), key_name.c_str(), value) < 0) {
				report_error_prompt(fmt::format("DKU_C: Parser#{}: failed generating default value\nFile: {}\nKey: {}, "
				                                "Section: {}Type: {}\nValue: {}",
				    id_, filepath_, key, section, ToEnumName(setting->GetType()), value));
			}
		}
	}

	void Ini::Write(std::string_view path)
	{
		const std::string target { path.empty() ? std::string_view { filepath_ } : path };
		if (ini_.SaveFile(target.c_str()) < 0) {
			report_error_prompt(fmt::format("DKU_C: Parser#{}: Writing file failed!\n{}", id_, ErrnoText()));
		}
	}

	void Ini::err_mismatch(
	    std::string_view reason, std::string_view key, std::string_view expected, std::string_view value)
	{
		report_error_prompt(
		    fmt::format("DKU_C: Parser#{}: {}\nValue type mismatch!\nFile: {}\nKey: {}, Expected: {}, Value: {}", id_,
		        reason, filepath_, key, expected, ShownValue(value)));
	}

	void Ini::ReportLoadFailure(std::string_view why, const std::source_location& site)
	{
		report_error_prompt(fmt::format("DKU_C: Parser#{}: Loading failed! -> {}\n{}", id_, filepath_, why), site);
	}

	void Ini::WarnMisspelt(const MisspeltKey& misspelt)
	{
		vlog::write(vlog::Level::warn, std::source_location::current(),
		    fmt::format("DKU_C: Parser#{}: {} {} in {} is not applied: letter case counts in keys. Write it as {}.",
		        id_, misspelt.key,
		        misspelt.section.empty() ? "before any section" : fmt::format("under [{}]", misspelt.section),
		        filepath_, misspelt.bound));
	}
}
