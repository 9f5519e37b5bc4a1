#pragma once
// In the tool the plugin's fatal report throws instead of ending the process,
// so the shared reading code can be asked what the plugin would say.
#include <stdexcept>

namespace inspect
{
	struct PluginReport : std::runtime_error
	{
		using std::runtime_error::runtime_error;
	};
}
