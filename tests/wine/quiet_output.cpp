/*
 * Puts a pipe in place of stdout and stderr and lets a second thread carry its contents to the
 * console. The test events write one-byte markers into the same pipe, and forward() acts on them
 * as it reads, so the held text belongs to that thread alone and needs no lock. finish() must run
 * before the object goes away, as it ends and joins the thread. If no pipe could be made there is
 * no thread, and mark() and finish() do nothing.
 */
#include "tests/wine/quiet_output.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace
{
	// Sent through the pipe itself, so each lands in order with the output around it.
	constexpr char kHold = '\x1c';
	constexpr char kShow = '\x1d';
	constexpr char kDrop = '\x1e';
	constexpr char kEnd = '\x1f';

	// An exception filter gets no context argument, so it finds the object here; the pointer is
	// set before the filter is installed.
	QuietOutput* crash_reporter = nullptr;

	// A crashing test shows what it printed, and the exception's code.
	LONG WINAPI report_crash(EXCEPTION_POINTERS* exception)
	{
		// This line goes into the pipe as well, so it must be printed before the marker that
		// releases the held text.
		std::fprintf(stderr, "\nexception 0x%08lX at %p\n", exception->ExceptionRecord->ExceptionCode,
		    exception->ExceptionRecord->ExceptionAddress);
		crash_reporter->show_after_crash();
		return EXCEPTION_CONTINUE_SEARCH;
	}

	// WriteFile may take part of the data; the loop goes on with the rest and gives up on an error
	// or a write of 0 bytes.
	void write_all(HANDLE to, const char* data, std::size_t size)
	{
		DWORD written = 0;
		while (size && WriteFile(to, data, static_cast<DWORD>(size), &written, nullptr) && written) {
			data += written;
			size -= written;
		}
	}
}

QuietOutput::QuietOutput()
{
	// TRUE makes the pipe's handles inheritable, so a child process can write into it too.
	SECURITY_ATTRIBUTES inherited { sizeof inherited, nullptr, TRUE };
	if (!CreatePipe(&read_, &write_, &inherited, 0)) {
		std::fprintf(stderr, "quiet output: no pipe (error %lu), all output shown\n", GetLastError());
		return;
	}
	// Text still buffered from before must reach the console, not the pipe.
	std::fflush(stdout);
	std::fflush(stderr);
	// Copies: redirecting the descriptors closes the handles they held.
	console_fds_[0] = _dup(1);
	console_fds_[1] = _dup(2);
	console_ = reinterpret_cast<HANDLE>(_get_osfhandle(console_fds_[0]));
	console_error_ = reinterpret_cast<HANDLE>(_get_osfhandle(console_fds_[1]));
	const int pipe_fd = _open_osfhandle(reinterpret_cast<intptr_t>(write_), _O_TEXT);
	_dup2(pipe_fd, 1);
	_dup2(pipe_fd, 2);
	// _dup2 redirects the C runtime's descriptors; code that asks GetStdHandle needs this change
	// as well.
	SetStdHandle(STD_OUTPUT_HANDLE, write_);
	SetStdHandle(STD_ERROR_HANDLE, write_);
	reader_ = std::thread { [this] { forward(); } };
	crash_reporter = this;
	SetUnhandledExceptionFilter(report_crash);
}

void QuietOutput::finish()
{
	if (!reader_.joinable()) {
		return;
	}
	// The reader stops at this marker because write_ stays open, so the pipe itself would never
	// report its end.
	mark(kEnd);
	// Waiting first lets the forwarded text reach the console before anything printed directly to
	// it.
	reader_.join();
	_dup2(console_fds_[0], 1);
	_dup2(console_fds_[1], 2);
	SetStdHandle(STD_OUTPUT_HANDLE, console_);
	SetStdHandle(STD_ERROR_HANDLE, console_error_);
}

void QuietOutput::OnTestStart(const testing::TestInfo&)
{
	mark(kHold);
}

void QuietOutput::OnTestEnd(const testing::TestInfo& info)
{
	mark(info.result()->Failed() ? kShow : kDrop);
}

void QuietOutput::show_after_crash()
{
	// The marker releases the held text, and finish() then waits until it is written, before the
	// process dies.
	mark(kShow);
	finish();
}

void QuietOutput::mark(char marker)
{
	if (!reader_.joinable()) {
		return;
	}
	// The marker bypasses the stdio buffers, so without the flush it would overtake text printed
	// before it.
	std::fflush(stdout);
	std::fflush(stderr);
	write_all(write_, &marker, 1);
}

void QuietOutput::forward()
{
	// Both outlive a single read, since a test's output may span several chunks.
	bool holding = false;
	std::string held;
	char chunk[4096];
	DWORD size = 0;
	while (ReadFile(read_, chunk, sizeof chunk, &size, nullptr) && size) {
		std::string shown;
		for (DWORD i = 0; i < size; ++i) {
			// Reading a, kHold, b, kShow, c gives abc; with kDrop in place of kShow it gives ac.
			switch (chunk[i]) {
			case kHold: holding = true; break;
			case kShow: shown += held; [[fallthrough]];
			case kDrop:
				held.clear();
				holding = false;
				break;
			// Bytes after the end marker are not forwarded.
			case kEnd: write_all(console_, shown.data(), shown.size()); return;
			default: (holding ? held : shown) += chunk[i];
			}
		}
		write_all(console_, shown.data(), shown.size());
	}
}
