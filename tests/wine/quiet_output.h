#pragma once
// While a test runs, whatever this process prints (gtest's own lines, the plugin's
// log lines, a death test child's output) is held back, and shown only if the test fails.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

class QuietOutput : public testing::EmptyTestEventListener
{
public:
	QuietOutput();  // redirects stdout and stderr, before anything is printed
	void finish();  // shows what is left and puts stdout and stderr back

	void OnTestStart(const testing::TestInfo&) override;
	void OnTestEnd(const testing::TestInfo& info) override;
	void show_after_crash();

private:
	void mark(char marker);
	void forward();

	HANDLE console_ = nullptr;  // where the output goes in the end
	HANDLE console_error_ = nullptr;
	HANDLE read_ = nullptr;
	HANDLE write_ = nullptr;
	int console_fds_[2] {};
	std::thread reader_;
};
