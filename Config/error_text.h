#pragma once
// The text for an errno value, part of the seam the platform-free code reports
// through; each program links one implementation (see CMakeLists.txt).
#include <span>

namespace DKUtil::Config::detail
{
	// The C runtime's text for an errno value, cut to fit the buffer.
	void ErrorText(int error, std::span<char> buffer) noexcept;
}
