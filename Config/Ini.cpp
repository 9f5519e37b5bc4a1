// The one translation unit that instantiates the store's members.
#define SI_IMPLEMENTATION
#include "Config/Ini.h"

#include "Config/ErrorText.h"
#include "support/prompt.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace DKUtil::Config::detail
{
	namespace
	{
		bool equals_in_upper_case(std::string_view text, std::string_view word)
		{
			return std::ranges::equal(text, word, [](char left, char right) {
				return std::toupper(static_cast<unsigned char>(left)) ==
				       std::toupper(static_cast<unsigned char>(right));
			});
		}

		// The whole text is one value: "true, false" is no Boolean.
		std::optional<bool> parse_boolean(std::string_view text)
		{
			if (text == "0" || equals_in_upper_case(text, "false")) {
				return false;
			}
			if (text == "1" || equals_in_upper_case(text, "true")) {
				return true;
			}
			return std::nullopt;
		}

		const char* boolean_text(bool value)
		{
			return value ? "true" : "false";
		}
	}

	Ini::Ini(std::uint32_t id, std::string full_path, BindingMap& map) :
	    _id(id),
	    _filepath(std::move(full_path)),
	    _map(map)
	{
		_ini.SetUnicode(false);
		_ini.SetMultiKey(false);
		_ini.SetMultiLine(false);
		_ini.SetSpaces(true);
		_ini.SetQuotes(false);
		_ini.SetAllowKeyOnly(false);
	}

	Ini::~Ini() = default;

	void Ini::Parse(const char* text)
	{
		_ini.SetUnicode(true);
		const SI_Error loaded = text ? _ini.LoadData(text, std::strlen(text)) : _ini.LoadFile(_filepath.c_str());
		if (loaded < 0) {
			report_error_prompt(
			    fmt::format("DKU_C: Parser#{}: Loading failed! -> {}\n{}", _id, _filepath, errno_text()));
		}

		IniStore::TNamesDepend sections;
		_ini.GetAllSections(sections);
		for (const auto& section : sections) {
			IniStore::TNamesDepend keys;
			_ini.GetAllKeys(section.pItem, keys);
			for (const auto& key : keys) {
				const char* value = _ini.GetValue(section.pItem, key.pItem);
				if (!value) {
					continue;
				}
				// Exact spelling, but under whatever section the key stands.
				const auto binding = _map.find(key.pItem);
				if (binding == _map.end()) {
					continue;
				}
				auto& setting = static_cast<Boolean&>(*binding->second.first);  // only Booleans can be bound
				if (const auto parsed = parse_boolean(value)) {
					setting.SetData(*parsed);
				} else {
					err_mismatch("Invalid bool input", key.pItem, "Boolean", value);
				}
			}
		}
	}

	void Ini::Generate()
	{
		IniStore::TNamesDepend sections;
		_ini.GetAllSections(sections);
		for (const auto& section : sections) {
			_ini.Delete(section.pItem, nullptr);
		}

		for (const auto& [key, binding] : _map) {
			const auto& [setting, section] = binding;
			const std::string key_name { key };
			const std::string section_name { section };
			const auto value =
			    boolean_text(static_cast<const Boolean&>(*setting).GetData());  // only Booleans are bound
			if (_ini.SetValue(section_name.c_str(), key_name.c_str(), value) < 0) {
				report_error_prompt(fmt::format("DKU_C: Parser#{}: failed generating default value\nFile: {}\nKey: {}, "
				                                "Section: {}Type: {}\nValue: {}",
				    _id, _filepath, key, section, to_enum_name(setting->GetType()), value));
			}
		}
	}

	void Ini::Write(std::string_view path)
	{
		const std::string target { path.empty() ? std::string_view { _filepath } : path };
		if (_ini.SaveFile(target.c_str()) < 0) {
			report_error_prompt(fmt::format("DKU_C: Parser#{}: Writing file failed!\n{}", _id, errno_text()));
		}
	}

	void Ini::err_mismatch(
	    std::string_view reason, std::string_view key, std::string_view expected, std::string_view value)
	{
		report_error_prompt(
		    fmt::format("DKU_C: Parser#{}: {}\nValue type mismatch!\nFile: {}\nKey: {}, Expected: {}, Value: {}", _id,
		        reason, _filepath, key, expected, value));
	}

	const char* Ini::errno_text() noexcept
	{
		error_text(errno, _errorBuffer);
		return _errorBuffer.data();
	}
}
