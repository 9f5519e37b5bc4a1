#pragma once
// The stand-in's answerer of message boxes, as a player would press them.
#include <string>
#include <vector>

// Watches for the process's message boxes, writes their caption and body to
// the transcript and presses the next answer ("ok", "yes", "no"). Without an
// answer left, a Yes/No box gets No and any other box OK.
void start_box_watcher(std::vector<std::string> answers);
