#include "Config/ConfigProxy.h"

#include "Config/Ini.h"
#include "support/game_paths.h"

#include <fmt/format.h>

#include <atomic>
#include <string_view>

namespace DKUtil::Config::detail
{
	namespace
	{
		std::uint32_t next_parser_id() noexcept
		{
			static std::atomic<std::uint32_t> counter { 0 };
			return counter++;
		}
	}

	ConfigProxy::ConfigProxy(std::string_view file_name) :
	    _id(next_parser_id()),
	    _filepath(fmt::format("{}\\{}", game_paths::kPluginsFolder, file_name)),
	    _parser(std::make_unique<Ini>(_id, _filepath, _map))
	{
	}

	ConfigProxy::~ConfigProxy() = default;

	void ConfigProxy::BindSetting(Boolean& setting, bool default_value)
	{
		_map.try_emplace(setting.GetKey(), &setting, setting.GetSection());
		setting.SetData(default_value);
	}
}
