#include "Config/config_proxy.h"

#include "Config/ini.h"
#include "support/game_paths.h"

#include <fmt/format.h>

#include <atomic>
#include <string_view>

namespace DKUtil::Config::detail
{
	namespace
	{
		std::uint32_t NextParserId() noexcept
		{
			static std::atomic<std::uint32_t> counter { 0 };
			return counter++;
		}
	}

	ConfigProxy::ConfigProxy(std::string_view file_name) :
	    id_(NextParserId()),
	    filepath_(fmt::format("{}\\{}", game_paths::kPluginsFolder, file_name)),
	    parser_(std::make_unique<Ini>(id_, filepath_, map_))
	{
	}

	ConfigProxy::~ConfigProxy() = default;

	void ConfigProxy::BindSetting(Boolean& setting, bool default_value)
	{
		map_.try_emplace(setting.GetKey(), &setting, setting.GetSection());
		setting.SetData(default_value);
	}
}
