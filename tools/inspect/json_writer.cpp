#include "tools/inspect/json_writer.h"

#include <fmt/format.h>

namespace inspect
{
	void JsonWriter::before_value()
	{
		if (after_key_) {
			after_key_ = false;
			return;
		}
		if (!empty_.empty()) {
			if (!empty_.back()) {
				out_ += ',';
			}
			empty_.back() = false;
		}
	}

	void JsonWriter::quoted(std::string_view text)
	{
		out_ += '"';
		for (const char c : text) {
			switch (c) {
			case '"': out_ += "\\\""; break;
			case '\\': out_ += "\\\\"; break;
			case '\n': out_ += "\\n"; break;
			case '\t': out_ += "\\t"; break;
			default:
				if (static_cast<unsigned char>(c) < 0x20) {
					out_ += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
				} else {
					out_ += c;
				}
			}
		}
		out_ += '"';
	}

	JsonWriter& JsonWriter::begin_object()
	{
		return open('{');
	}

	JsonWriter& JsonWriter::end_object()
	{
		return close('}');
	}

	JsonWriter& JsonWriter::begin_array()
	{
		return open('[');
	}

	JsonWriter& JsonWriter::end_array()
	{
		return close(']');
	}

	JsonWriter& JsonWriter::open(char bracket)
	{
		before_value();
		out_ += bracket;
		empty_.push_back(true);
		return *this;
	}

	JsonWriter& JsonWriter::close(char bracket)
	{
		out_ += bracket;
		empty_.pop_back();
		return *this;
	}

	JsonWriter& JsonWriter::key(std::string_view name)
	{
		before_value();
		quoted(name);
		out_ += ':';
		after_key_ = true;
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
		out_ += fmt::format("{}", value);
		return *this;
	}

	JsonWriter& JsonWriter::decimal(double value)
	{
		before_value();
		out_ += fmt::format("{:.3f}", value);
		return *this;
	}

	JsonWriter& JsonWriter::boolean(bool value)
	{
		before_value();
		out_ += value ? "true" : "false";
		return *this;
	}

	JsonWriter& JsonWriter::null()
	{
		before_value();
		out_ += "null";
		return *this;
	}
}
