#include "standin/boxes.h"

#include "standin/game.h"
#include "standin/shared_table.h"
#include "standin/transcript.h"

#include <windows.h>

#include <set>
#include <thread>

namespace
{
	struct Watcher
	{
		std::vector<std::string> answers;
		std::size_t next = 0;
		std::set<HWND> answered;

		void answer(HWND box)
		{
			wchar_t caption[512] {};
			GetWindowTextW(box, caption, 512);
			std::wstring body(16384, L'\0');
			body.resize(static_cast<std::size_t>(GetDlgItemTextW(box, 0xFFFF, body.data(), 16384)));
			transcript::note("box caption: {}", transcript::escape(transcript::utf8(caption)));
			transcript::note("box body: {}", transcript::escape(transcript::utf8(body)));

			const bool yes_no = GetDlgItem(box, IDYES) != nullptr;
			std::string choice = next < answers.size() ? answers[next++] : (yes_no ? "no" : "ok");
			const int button = choice == "yes" ? IDYES : choice == "no" ? IDNO : IDOK;
			transcript::note("box answer: {}", choice);
			// What the game runs while the box waits for its answer.
			game::note_site_calls("at-box");
			note_shared_table("at-box");
			PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
		}

		static BOOL CALLBACK visit(HWND window, LPARAM self)
		{
			DWORD pid = 0;
			GetWindowThreadProcessId(window, &pid);
			wchar_t window_class[32] {};
			GetClassNameW(window, window_class, 32);
			auto& watcher = *reinterpret_cast<Watcher*>(self);
			if (pid == GetCurrentProcessId() && std::wstring_view { window_class } == L"#32770" &&
			    watcher.answered.insert(window).second) {
				watcher.answer(window);
			}
			return TRUE;
		}
	};
}

void start_box_watcher(std::vector<std::string> answers)
{
	std::thread { [watcher = Watcher { std::move(answers), 0, {} }]() mutable {
		for (;;) {
			std::erase_if(watcher.answered, [](HWND box) { return !IsWindow(box); });
			EnumWindows(&Watcher::visit, reinterpret_cast<LPARAM>(&watcher));
			Sleep(20);
		}
	} }.detach();
}
