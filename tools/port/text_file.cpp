#include "tools/port/text_file.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

namespace port
{
	namespace fs = std::filesystem;

	Result<std::string> read_text_file(const fs::path& path)
	{
		std::ifstream file { path, std::ios::binary };
		std::error_code error;
		if (!file || !fs::is_regular_file(path, error)) {
			return fail("cannot be read");
		}
		std::string text { std::istreambuf_iterator<char> { file }, {} };
		if (file.bad()) {
			return fail("cannot be read");
		}
		return text;
	}

	Result<void> replace_text_file(const fs::path& path, std::string_view text)
	{
		auto temporary = path;
		temporary += ".vantrel-inspect.tmp";
		{
			std::ofstream file { temporary, std::ios::binary | std::ios::trunc };
			file.write(text.data(), static_cast<std::streamsize>(text.size()));
			file.close();
			if (!file) {
				std::error_code ignored;
				fs::remove(temporary, ignored);
				return fail("cannot be written");
			}
		}
		std::error_code error;
		fs::rename(temporary, path, error);
		if (error) {
			std::error_code ignored;
			fs::remove(temporary, ignored);
			return fail("cannot be replaced: " + error.message());
		}
		return {};
	}

	std::optional<std::uint64_t> decimal(std::string_view text)
	{
		std::uint64_t value = 0;
		const auto* const end = text.data() + text.size();
		if (text.empty() || text.front() < '0' || text.front() > '9') {
			return std::nullopt;
		}
		const auto [stop, error] = std::from_chars(text.data(), end, value);
		if (error != std::errc {} || stop != end) {
			return std::nullopt;
		}
		return value;
	}
}
