/*
 * Runs the file logger's installation against real files in a scratch folder. A usable path starts
 * the file anew and sends the same lines to a further sink, while an unusable one throws and
 * leaves the default logger as it was. Both tests first take a guard that holds the previous
 * default logger, because the default logger is shared by the whole process.
 */
#include "support/file_logger.h"
#include "support/log.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>

namespace
{
	// The default logger of before the test, put back when it ends.
	class KeptDefaultLogger
	{
	public:
		KeptDefaultLogger() : previous_(spdlog::default_logger()) {}
		~KeptDefaultLogger() { spdlog::set_default_logger(previous_); }
		KeptDefaultLogger(const KeptDefaultLogger&) = delete;
		KeptDefaultLogger& operator=(const KeptDefaultLogger&) = delete;

	private:
		std::shared_ptr<spdlog::logger> previous_;
	};
}

TEST(FileLogger, StartsTheFileAnewAndWritesEverySinkInThePattern)
{
	const KeptDefaultLogger kept;
	const auto file = test_files::folder(VANTREL_SCRATCH_DIR) / "Logs" / "Vantrel.log";
	test_files::write_file(file, "a line of an earlier start\n");
	std::ostringstream further;
	install_file_logger(file, { .name = "test",
	                              .pattern = "%n %l %v",
	                              .flush_level = spdlog::level::info,
	                              .further_sinks = { std::make_shared<spdlog::sinks::ostream_sink_st>(further) } });
	// Must reach neither sink: the text expected below starts with the info line.
	vlog::debug("below the level");
	vlog::info("one");
	vlog::warn("two");
	const std::string written = "test info one\ntest warning two\n";
	EXPECT_EQ(test_files::read_file(file), written);  // read while open: flushed at each message
	EXPECT_EQ(further.str(), written);
}

TEST(FileLogger, AFileThatCannotBeOpenedThrowsAndKeepsTheDefaultLogger)
{
	const KeptDefaultLogger kept;
	const auto folder = test_files::folder(VANTREL_SCRATCH_DIR);
	// A plain file takes the name Logs, so no folder of that name can be made to hold the log.
	test_files::write_file(folder / "Logs", "a file where the folder should be");
	const auto before = spdlog::default_logger();
	EXPECT_THROW(install_file_logger(folder / "Logs" / "Vantrel.log",
	                 { .name = "test", .pattern = "%v", .flush_level = spdlog::level::info }),
	    spdlog::spdlog_ex);
	EXPECT_EQ(spdlog::default_logger(), before);
}
