#pragma once
// A setting: its type, key, section and value.
#include "Config/DataType.h"

#include <string>
#include <utility>

namespace DKUtil::Config::detail
{
	class IData
	{
	public:
		explicit IData(DataType type) noexcept : _type(type) {}
		virtual ~IData() = default;

		DataType GetType() const noexcept { return _type; }

	private:
		DataType _type;
	};

	// A setting bound to one key of one section, holding a single value.
	template <class T, DataType Tag>
	class AData : public IData
	{
	public:
		AData(std::string key, std::string section) : IData(Tag), _key(std::move(key)), _section(std::move(section)) {}

		const std::string& GetKey() const noexcept { return _key; }
		const std::string& GetSection() const noexcept { return _section; }
		T GetData() const noexcept { return _data; }
		void SetData(T value) noexcept { _data = value; }

	private:
		const std::string _key;
		const std::string _section;
		T _data {};
	};

	// The only value type bound in this system.
	using Boolean = AData<bool, DataType::kBoolean>;
}
