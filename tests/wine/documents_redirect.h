#pragma once
// Points the shell's Documents folder elsewhere for one scope. Every process of
// the prefix sees the change (this one too, through harness::documents), so the
// previous registry values are put back when the scope ends.
#include <windows.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace harness
{
	class DocumentsRedirect
	{
	public:
		struct Value
		{
			DWORD type;
			std::vector<BYTE> bytes;
		};

		// Under Wine, a folder that does not exist makes the lookup fail.
		explicit DocumentsRedirect(const std::filesystem::path& folder);
		~DocumentsRedirect();
		DocumentsRedirect(const DocumentsRedirect&) = delete;
		DocumentsRedirect& operator=(const DocumentsRedirect&) = delete;

	private:
		// The value the lookup reads, and the copy Wine writes back after each lookup.
		std::optional<Value> user_shell_folders_;
		std::optional<Value> shell_folders_;
	};
}
