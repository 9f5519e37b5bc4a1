#pragma once
// One settings file of the plugin: where it lives, its parser and its bound keys.
#include "Config/binding_map.h"
#include "Config/data.h"
#include "Config/parser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace DKUtil::Config::detail
{
	// One INI settings file in Data\SFSE\Plugins\: its parser and the settings
	// bound to its keys. Each proxy takes the next parser number, from 0.
	class ConfigProxy
	{
	public:
		explicit ConfigProxy(std::string_view file_name);
		ConfigProxy(const ConfigProxy&) = delete;
		ConfigProxy& operator=(const ConfigProxy&) = delete;
		~ConfigProxy();

		// Binds the setting's key, unless it is bound already, and gives the
		// setting the default. Only Boolean settings are read and written here.
		void BindSetting(Boolean& setting, bool default_value);

		std::uint32_t GetId() const noexcept { return id_; }
		// Relative: it resolves against the current directory, the game's install folder.
		const std::string& GetFilePath() const noexcept { return filepath_; }
		IParser& GetParser() noexcept { return *parser_; }

	private:
		const std::uint32_t id_;
		const std::string filepath_;
		BindingMap map_;
		const std::unique_ptr<IParser> parser_;
	};
}
