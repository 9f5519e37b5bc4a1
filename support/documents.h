#pragma once
#include <filesystem>
#include <optional>

// The user's Documents folder, or none when the shell cannot give it.
std::optional<std::filesystem::path> documents_folder();
