#pragma once
// A compact JSON document, written value by value; commas come by themselves.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace inspect
{
	class JsonWriter
	{
	public:
		JsonWriter& begin_object();
		JsonWriter& end_object();
		JsonWriter& begin_array();
		JsonWriter& end_array();
		JsonWriter& key(std::string_view name);

		JsonWriter& string(std::string_view text);
		JsonWriter& number(std::uint64_t value);
		JsonWriter& decimal(double value);
		JsonWriter& boolean(bool value);
		JsonWriter& null();

		[[nodiscard]] const std::string& text() const noexcept { return out_; }

	private:
		JsonWriter& open(char bracket);
		JsonWriter& close(char bracket);
		void before_value();
		void quoted(std::string_view text);

		std::string out_;
		std::vector<bool> empty_;  // per open object or array: nothing written in it yet
		bool after_key_ = false;
	};
}
