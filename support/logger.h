#pragma once
#include <string_view>

namespace DKUtil::Logger
{
	// The plugin's final log, "global log": Vantrel.log in the host's log folder,
	// truncated at every start and flushed after every message.
	void Init(std::string_view name, std::string_view version) noexcept;
}
