#pragma once
// A setting: its type, key, section and value.
#include "Config/data_type.h"

#include <string>
#include <utility>

namespace DKUtil::Config::detail
{
	class IData
	{
	public:
		explicit IData(DataType type) noexcept : type_(type) {}
		virtual ~IData() = default;

		DataType GetType() const noexcept { return type_; }

	private:
		DataType type_;
	};

	// A setting bound to one key of one section, holding a single value.
	template <class T, DataType Tag>
	class AData : public IData
	{
	public:
		AData(std::string key, std::string section) : IData(Tag), key_(std::move(key)), section_(std::move(section)) {}

		const std::string& GetKey() const noexcept { return key_; }
		const std::string& GetSection() const noexcept { return section_; }
		T GetData() const noexcept { return data_; }
		void SetData(T value) noexcept { data_ = value; }

	private:
		const std::string key_;
		const std::string section_;
		T data_ {};
	};

	// The only value type bound in this system.
	using Boolean = AData<bool, DataType::kBoolean>;
}
