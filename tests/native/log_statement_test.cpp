// Each level's statement writes at its own level and names the file and line
// of the statement itself, not of the log code it goes through.
#include "support/log.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
	// The default logger for one test, keeping "level file:line message" lines.
	class LocatedLog
	{
	public:
		LocatedLog() : previous_(spdlog::default_logger())
		{
			auto logger =
			    std::make_shared<spdlog::logger>("located", std::make_shared<spdlog::sinks::ostream_sink_st>(stream_));
			logger->set_pattern("%l %s:%# %v");
			logger->set_level(spdlog::level::trace);
			spdlog::set_default_logger(std::move(logger));
		}
		~LocatedLog() { spdlog::set_default_logger(previous_); }
		LocatedLog(const LocatedLog&) = delete;
		LocatedLog& operator=(const LocatedLog&) = delete;

		std::vector<std::string> lines() const
		{
			std::vector<std::string> lines;
			std::istringstream text { stream_.str() };
			for (std::string line; std::getline(text, line);) {
				lines.push_back(line);
			}
			return lines;
		}

	private:
		std::ostringstream stream_;
		std::shared_ptr<spdlog::logger> previous_;
	};

	std::string at(int line)
	{
		return "log_statement_test.cpp:" + std::to_string(line);
	}
}

TEST(LogStatement, WritesAtItsLevelWithTheLineOfTheStatement)
{
	const LocatedLog log;
	const int first = __LINE__ + 1;
	vlog::debug("debug {}", "two");
	vlog::info("info");
	vlog::warn("warn {} {}", 4, '!');
	vlog::error("error {}", std::string { "five" });

	EXPECT_EQ(log.lines(), (std::vector<std::string> {
	                           "debug " + at(first) + " debug two",
	                           "info " + at(first + 1) + " info",
	                           "warning " + at(first + 2) + " warn 4 !",
	                           "error " + at(first + 3) + " error five",
	                       }));
}
