#pragma once
// The error prompt of the settings kit, part of the seam the platform-free code
// reports through; each program links one implementation (see CMakeLists.txt).
#include <source_location>
#include <string_view>

// Logs the detail at level critical and asks whether to exit the game, naming
// the caller's file, line and function. Yes ends the process with exit code
// 0x4641494C ("FAIL"); No returns, and the caller goes on.
void report_error_prompt(std::string_view detail, const std::source_location& site = std::source_location::current());
