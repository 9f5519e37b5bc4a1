#include "REL/shared_table_lock.h"

#include "support/log.h"
#include "support/report.h"
#include "support/text.h"

#include <windows.h>

#include <fmt/format.h>

namespace REL
{
	namespace
	{
		// An abandoned mutex is owned all the same, by the thread that saw it abandoned.
		bool taken(DWORD wait) noexcept
		{
			return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
		}
	}

	SharedTableLock::SharedTableLock(const std::string& name) : mutex_(nullptr)
	{
		const auto wide_name = utf8_to_wide(name);
		if (wide_name) {
			mutex_ = CreateMutexW(nullptr, FALSE, wide_name->c_str());
		}
		if (!mutex_) {
			report_and_terminate("failed to create shared mapping");
		}
		auto wait = WaitForSingleObject(mutex_, 0);
		if (wait == WAIT_TIMEOUT) {
			vlog::info("Waiting up to {} seconds for the lock {}: another running copy of the game is loading the "
			           "address library",
			    kWait.count(), name);
			wait = WaitForSingleObject(mutex_, static_cast<DWORD>(std::chrono::milliseconds { kWait }.count()));
		}
		if (!taken(wait)) {
			CloseHandle(mutex_);
			if (wait == WAIT_TIMEOUT) {
				report_and_terminate(fmt::format(
				    "Waited {} seconds in vain for the lock {}: another running copy of the game is still loading the "
				    "address library.\nClose the other copy of the game (it may be showing a message), then start the "
				    "game again.",
				    kWait.count(), name));
			}
			report_and_terminate("failed to create shared mapping");
		}
		abandoned_ = wait == WAIT_ABANDONED;
	}

	SharedTableLock::~SharedTableLock()
	{
		ReleaseMutex(mutex_);
		CloseHandle(mutex_);
	}
}
