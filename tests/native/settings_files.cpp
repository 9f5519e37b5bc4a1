#include "tests/native/settings_files.h"

#include "Config/ini.h"
#include "tests/support/fake_prompt.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"

#include <fmt/format.h>

namespace settings_files
{
	namespace
	{
		void name_the_file(std::string& text, const std::string& path)
		{
			for (auto at = text.find(path); at != std::string::npos; at = text.find(path, at)) {
				text.replace(at, path.size(), "Vantrel.ini");
			}
		}
	}

	std::string utf16(std::u16string_view text, bool big_endian)
	{
		std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
		for (const char16_t unit : text) {
			const auto high = static_cast<char>(unit >> 8);
			const auto low = static_cast<char>(unit & 0xFF);
			bytes += big_endian ? std::string { high, low } : std::string { low, high };
		}
		return bytes;
	}

	Parsed parse_file(std::string_view bytes)
	{
		const auto folder = test_files::folder(VANTREL_SCRATCH_DIR);
		const auto path = folder / "Vantrel.ini";
		test_files::write_file(path, bytes);
		DKUtil::Config::detail::Boolean setting { "bMO2Compatibility", "General" };
		DKUtil::Config::detail::BindingMap map;
		map.try_emplace(setting.GetKey(), &setting, setting.GetSection());
		prompts_seen().clear();
		const LogCapture log;
		DKUtil::Config::detail::Ini ini { 0, path.string(), map };

		ini.Parse(nullptr);

		Parsed parsed { setting.GetData(), {}, log.lines() };
		for (const auto& seen : prompts_seen()) {
			parsed.details.push_back(seen.detail);
		}
		for (auto* texts : { &parsed.details, &parsed.log_lines }) {
			for (auto& text : *texts) {
				name_the_file(text, path.string());
			}
		}
		return parsed;
	}

	std::string load_failure(std::string_view why)
	{
		return fmt::format("DKU_C: Parser#0: Loading failed! -> Vantrel.ini\n{}", why);
	}
}
