#include "Config/error_text.h"

#include <string.h>

namespace DKUtil::Config::detail
{
	void ErrorText(int error, std::span<char> buffer) noexcept
	{
		strerror_s(buffer.data(), buffer.size(), error);
	}
}
