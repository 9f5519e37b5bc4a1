#include "standin/boxes.h"

#include "REL/shared_table_name.h"
#include "standin/game.h"
#include "standin/transcript.h"

#include <windows.h>

#include <set>
#include <thread>

namespace
{
	// Whether the plugin's shared table lock and mapping, for the game version
	// in Starfield.rc on this platform, are left for other copies of the game.
	void note_shared_table(const char* label)
	{
		const REL::Version version { 1, 10, 31, 0 };
		const auto platform = GetModuleHandleW(L"steam_api64") ? REL::database::Platform::steam
		                                                       : REL::database::Platform::microsoft_store;
		const auto lock = REL::shared_table_lock_name(version, platform);
		const auto mapping = REL::shared_table_name(version, platform);
		const std::wstring lock_name { lock.begin(), lock.end() };  // the names are ASCII
		const std::wstring mapping_name { mapping.begin(), mapping.end() };
		bool lock_free = true;
		if (const HANDLE mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, lock_name.c_str())) {
			const auto wait = WaitForSingleObject(mutex, 0);
			lock_free = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
			if (lock_free) {
				ReleaseMutex(mutex);
			}
			CloseHandle(mutex);
		}
		const HANDLE table = OpenFileMappingW(FILE_MAP_READ, FALSE, mapping_name.c_str());
		if (table) {
			CloseHandle(table);
		}
		transcript::note(
		    "{}: table lock {}, table mapping {}", label, lock_free ? "free" : "held", table ? "present" : "absent");
	}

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
