#pragma once
// The first log's second sink: the debugger output.
#include <spdlog/sinks/sink.h>

#include <memory>

// Writes to the debugger output only while a debugger is attached, which the
// library's own sink does not check in every version.
std::shared_ptr<spdlog::sinks::sink> make_debugger_sink();
