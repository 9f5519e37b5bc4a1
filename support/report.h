#pragma once
// The fatal and the passing report, part of the seam the platform-free code
// reports through; each program links one implementation (see CMakeLists.txt).
#include <source_location>
#include <string_view>

// Logs the message at level critical, shows it in a message box under the
// plugin file's name and ends the process with exit code 1.
[[noreturn]] void report_and_terminate(
    std::string_view message, const std::source_location& site = std::source_location::current());

// Logs the message at level error and shows it in a message box with an OK
// button under the plugin file's name; returns when the player has read it.
void report_and_continue(std::string_view message, const std::source_location& site = std::source_location::current());
