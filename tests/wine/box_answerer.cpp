// Fatal reports in this process show a message box that blocks until it is
// answered. A watcher presses OK on each of this process's boxes and writes
// its caption and body to stderr first, so a death test can match the report:
//   box caption: <caption>\nbox body: <body>\nbox end\n
#include "support/text.h"

#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>

namespace
{
	std::string text_of(HWND window, int item)
	{
		std::wstring text(16384, L'\0');
		const int length = item ? GetDlgItemTextW(window, item, text.data(), static_cast<int>(text.size()))
		                        : GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
		text.resize(static_cast<std::size_t>(length));
		return wide_to_utf8(text).value_or("");
	}

	BOOL CALLBACK answer_if_ours(HWND window, LPARAM answered_boxes)
	{
		DWORD pid = 0;
		GetWindowThreadProcessId(window, &pid);
		wchar_t window_class[32] {};
		GetClassNameW(window, window_class, 32);
		auto& answered = *reinterpret_cast<std::set<HWND>*>(answered_boxes);
		// A box becomes visible once its text is in place.
		if (pid == GetCurrentProcessId() && std::wstring_view { window_class } == L"#32770" &&
		    IsWindowVisible(window) && answered.insert(window).second) {
			const auto report =
			    "box caption: " + text_of(window, 0) + "\nbox body: " + text_of(window, 0xFFFF) + "\nbox end\n";
			std::fputs(report.c_str(), stderr);
			std::fflush(stderr);
			PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
		}
		return TRUE;
	}

	const bool watching = [] {
		std::thread { [] {
			std::set<HWND> answered;
			for (;;) {
				std::erase_if(answered, [](HWND box) { return !IsWindow(box); });
				EnumWindows(&answer_if_ours, reinterpret_cast<LPARAM>(&answered));
				Sleep(20);
			}
		} }.detach();
		return true;
	}();
}
