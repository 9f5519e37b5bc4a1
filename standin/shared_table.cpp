/*
 * Looks up the table's mutex and file mapping by names built from the game version and platform,
 * and reports what it finds as text. Handles opened for a look are closed again, so looking does
 * not keep either object alive.
 */
#include "standin/shared_table.h"

#include "REL/platform.h"
#include "REL/shared_table_name.h"
#include "standin/game_version.h"
#include "standin/transcript.h"

#include <windows.h>

#include <string>
#include <thread>

namespace
{
	REL::database::Platform platform()
	{
		return REL::database::platform_for(GetModuleHandleA(REL::database::kSteamLibrary) != nullptr);
	}

	// The names are ASCII.
	std::wstring wide(const std::string& name)
	{
		return { name.begin(), name.end() };
	}

	constexpr REL::Version kVersion { STANDIN_GAME_VERSION_PARTS };

	const char* lock_state()
	{
		const HANDLE mutex = OpenMutexW(
		    SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, wide(REL::shared_table_lock_name(kVersion, platform())).c_str());
		if (!mutex) {
			return "gone";
		}
		// The zero timeout makes this a test, not a wait. Both success and WAIT_ABANDONED give
		// this thread ownership, so both need the release.
		const auto wait = WaitForSingleObject(mutex, 0);
		if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
			ReleaseMutex(mutex);
		}
		CloseHandle(mutex);
		return wait == WAIT_OBJECT_0 ? "free" : wait == WAIT_ABANDONED ? "abandoned" : "held";
	}
}

void hold_shared_table_lock()
{
	// Created without taking ownership; the handle is not closed here, which keeps the mutex in
	// existence.
	const HANDLE mutex = CreateMutexW(nullptr, FALSE, wide(REL::shared_table_lock_name(kVersion, platform())).c_str());
	transcript::note("table lock: {}", mutex ? "handle held" : "cannot be created");
}

void note_shared_table(const char* label)
{
	const char* lock = nullptr;
	std::thread { [&] { lock = lock_state(); } }.join();
	const HANDLE table =
	    OpenFileMappingW(FILE_MAP_READ, FALSE, wide(REL::shared_table_name(kVersion, platform())).c_str());
	if (table) {
		CloseHandle(table);
	}
	transcript::note("{}: table lock {}, table mapping {}", label, lock, table ? "present" : "absent");
}
