// Natively there is no strerror_s: the text names the errno value, so tests
// see which value was read.
#include "Config/error_text.h"

#include <fmt/format.h>

namespace DKUtil::Config::detail
{
	void ErrorText(int error, std::span<char> buffer) noexcept
	{
		const auto end = fmt::format_to_n(buffer.data(), buffer.size() - 1, "errno {}", error).out;
		*end = '\0';
	}
}
