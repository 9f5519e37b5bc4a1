#include "tests/support/log_capture.h"

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

LogCapture::LogCapture() : previous_(spdlog::default_logger())
{
	auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(stream_);
	auto logger = std::make_shared<spdlog::logger>("capture", std::move(sink));
	logger->set_pattern("%l: %v");
	logger->set_level(spdlog::level::trace);
	spdlog::set_default_logger(std::move(logger));
}

LogCapture::~LogCapture()
{
	spdlog::set_default_logger(previous_);
}

std::vector<std::string> LogCapture::lines() const
{
	std::vector<std::string> lines;
	std::istringstream text { stream_.str() };
	for (std::string line; std::getline(text, line);) {
		if (line.ends_with('\r')) {  // Windows line ends
			line.pop_back();
		}
		lines.push_back(line);
	}
	return lines;
}
