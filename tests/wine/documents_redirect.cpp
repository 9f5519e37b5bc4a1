/*
 * Points the current user's Documents folder at another path for as long as the object lives. The
 * constructor saves two registry values before it overwrites the first, and the destructor puts
 * both back.
 */
#include "tests/wine/documents_redirect.h"

#include <gtest/gtest.h>

namespace harness
{
	namespace
	{
		constexpr auto kUserShellFolders =
		    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
		constexpr auto kShellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
		constexpr auto kDocuments = L"Personal";

		using Value = DocumentsRedirect::Value;

		std::optional<Value> read(const wchar_t* key)
		{
			// The first call asks only for the size, the second fills the buffer. RRF_NOEXPAND
			// keeps variables such as %USERPROFILE% unexpanded, so restoring writes back the same
			// text.
			DWORD size = 0;
			if (RegGetValueW(HKEY_CURRENT_USER, key, kDocuments, RRF_RT_ANY | RRF_NOEXPAND, nullptr, nullptr, &size) !=
			    ERROR_SUCCESS) {
				return std::nullopt;
			}
			Value value { 0, std::vector<BYTE>(size) };
			RegGetValueW(
			    HKEY_CURRENT_USER, key, kDocuments, RRF_RT_ANY | RRF_NOEXPAND, &value.type, value.bytes.data(), &size);
			return value;
		}

		void write(const wchar_t* key, DWORD type, const void* bytes, std::size_t size)
		{
			const auto written =
			    RegSetKeyValueW(HKEY_CURRENT_USER, key, kDocuments, type, bytes, static_cast<DWORD>(size));
			EXPECT_EQ(written, ERROR_SUCCESS) << "cannot set the Documents folder";
		}

		void restore(const wchar_t* key, const std::optional<Value>& value)
		{
			if (value) {
				write(key, value->type, value->bytes.data(), value->bytes.size());
			} else {
				// There was no value before, so the one set meanwhile is removed rather than left
				// empty.
				RegDeleteKeyValueW(HKEY_CURRENT_USER, key, kDocuments);
			}
		}
	}

	DocumentsRedirect::DocumentsRedirect(const std::filesystem::path& folder) :
	    user_shell_folders_(read(kUserShellFolders)),
	    shell_folders_(read(kShellFolders))
	{
		const auto& text = folder.native();
		// The size is in bytes and includes the ending null: 7 letters take 16 bytes.
		write(kUserShellFolders, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
	}

	DocumentsRedirect::~DocumentsRedirect()
	{
		restore(kUserShellFolders, user_shell_folders_);
		// Not written by the constructor, but restored in case it changed meanwhile.
		restore(kShellFolders, shell_folders_);
	}
}
