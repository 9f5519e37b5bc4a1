#pragma once
// Whether something exists at a path, telling absence from failure.
#include <windows.h>

#include <filesystem>

// Whether anything exists at a path, links followed. Windows errors 2, 3, 53
// and 123 mean absent; any other error is returned as failed with its code.
struct PathQuery
{
	enum class State
	{
		present,
		absent,
		failed
	};
	State state;
	DWORD error;
};

PathQuery query_path(const std::filesystem::path& path) noexcept;
