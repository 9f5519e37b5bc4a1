#include "tools/inspect/json_writer.h"

#include <fmt/format.h>

namespace inspect
{
	void JsonWriter::before_value()
	{
		if (_after_key) {
			_after_key = false;
			return;
		}
		if (!_empty.empty()) {
			if (!_empty.back()) {
				_out += ',';
			}
			_empty.back() = false;
		}
	}

	void JsonWriter::quoted(std::string_view text)
	{
		_out += '"';
		for (const char c : text) {
			switch (c) {
			case '"': _out += "\\\""; break;
			case '\\': _out += "\\\\"; break;
			case '\n': _out += "\\n"; break;
			case '\t': _out += "\\t"; break;
			default:
				if (static_cast<unsigned char>(c) < 0x20) {
					_out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
				} else {
					_out += c;
				}
			}
		}
		_out += '"';
	}

	JsonWriter& JsonWriter::begin_object()
	{
		before_value();
		_out += '{';
		_empty.push_back(true);
		return *this;
	}

	JsonWriter& JsonWriter::end_object()
	{
		_out += '}';
		_empty.pop_back();
		return *this;
	}

	JsonWriter& JsonWriter::begin_array()
	{
		before_value();
		_out += '[';
		_empty.push_back(true);
		return *this;
	}

	JsonWriter& JsonWriter::end_array()
	{
		_out += ']';
		_empty.pop_back();
		return *this;
	}

	JsonWriter& JsonWriter::key(std::string_view name)
	{
		before_value();
		quoted(name);
		_out += ':';
		_after_key = true;
		return *this;
	}

	JsonWriter& JsonWriter::string(std::string_view text)
	{
		before_value();
		quoted(text);
		return *this;
	}

	JsonWriter& JsonWriter::number(std::uint64_t value)
	{
		before_value();
		_out += fmt::format("{}", value);
		return *this;
	}

	JsonWriter& JsonWriter::decimal(double value)
	{
		before_value();
		_out += fmt::format("{:.3f}", value);
		return *this;
	}

	JsonWriter& JsonWriter::boolean(bool value)
	{
		before_value();
		_out += value ? "true" : "false";
		return *this;
	}

	JsonWriter& JsonWriter::null()
	{
		before_value();
		_out += "null";
		return *this;
	}
}
