#pragma once
#include <source_location>
#include <string_view>

// Logs the message at level critical, shows it in a message box under the
// plugin file's name and ends the process with exit code 1.
[[noreturn]] void report_and_terminate(
    std::string_view message, const std::source_location& site = std::source_location::current());
