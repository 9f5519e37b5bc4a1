#pragma once
// While alive, every log line goes to memory as "<level> <message>", at all levels.
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

class LogCapture
{
public:
	LogCapture() : previous_(spdlog::default_logger())
	{
		auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(stream_);
		sink->set_pattern("%l %v");
		auto logger = std::make_shared<spdlog::logger>("capture", std::move(sink));
		logger->set_level(spdlog::level::trace);
		spdlog::set_default_logger(std::move(logger));
	}
	LogCapture(const LogCapture&) = delete;
	LogCapture& operator=(const LogCapture&) = delete;
	~LogCapture() { spdlog::set_default_logger(previous_); }

	std::vector<std::string> lines() const
	{
		std::vector<std::string> lines;
		std::istringstream text { stream_.str() };
		for (std::string line; std::getline(text, line);) {
			if (line.ends_with('\r')) {
				line.pop_back();
			}
			lines.push_back(line);
		}
		return lines;
	}

private:
	std::shared_ptr<spdlog::logger> previous_;
	std::ostringstream stream_;
};
