#pragma once
// Makes a logger that keeps "level: message" lines the default logger while it lives.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace spdlog
{
	class logger;
}

class LogCapture
{
public:
	LogCapture();
	~LogCapture();
	LogCapture(const LogCapture&) = delete;
	LogCapture& operator=(const LogCapture&) = delete;

	std::vector<std::string> lines() const;

private:
	std::ostringstream stream_;
	std::shared_ptr<spdlog::logger> previous_;
};
