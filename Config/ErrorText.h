#pragma once
#include <span>

namespace DKUtil::Config::detail
{
	// The C runtime's text for an errno value, cut to fit the buffer.
	void error_text(int error, std::span<char> buffer) noexcept;
}
