#pragma once
// The value types a setting can hold, and their names for messages.
#include <cstdint>
#include <string_view>

namespace DKUtil::Config::detail
{
	// The value type of a setting.
	enum class DataType : std::uint32_t
	{
		kBoolean = 0,
		kDouble = 1,
		kInteger = 2,
		kString = 3,
		kError = 4
	};

	// The enumerator's own name, as the generate failure names it.
	constexpr std::string_view ToEnumName(DataType type) noexcept
	{
		switch (type) {
		case DataType::kBoolean: return "kBoolean";
		case DataType::kDouble: return "kDouble";
		case DataType::kInteger: return "kInteger";
		case DataType::kString: return "kString";
		case DataType::kError: return "kError";
		}
		return "kError";
	}
}
