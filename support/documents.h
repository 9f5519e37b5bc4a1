#pragma once
// The user's Documents folder, where My Games lives.
#include <filesystem>
#include <optional>

// The user's Documents folder, or none when the shell cannot give it.
std::optional<std::filesystem::path> documents_folder();
