/*
 * Supplies logging setup that does nothing: no directory, no logger installed.
 */
#include "SFSE/Log.h"

namespace SFSE::log
{
	std::optional<std::filesystem::path> log_directory()
	{
		return std::nullopt;
	}

	void install_default_log() noexcept {}
}
