#pragma once
// The named lock held around attaching to the shared table or building it, so
// that a plugin never sees another's table before it is decoded and sorted.
#include <chrono>
#include <string>

namespace REL
{
	class SharedTableLock
	{
	public:
		// A copy of the game that holds the lock this long is stuck, most likely
		// behind a box of its own; waiting longer would only hang this one.
		static constexpr std::chrono::seconds kWait { 10 };

		// Waits for the lock at most kWait; past that, or without a lock, a fatal report.
		explicit SharedTableLock(const std::string& name);
		~SharedTableLock();
		SharedTableLock(const SharedTableLock&) = delete;
		SharedTableLock& operator=(const SharedTableLock&) = delete;

		// Its last holder ended without releasing it, so the table under it may be unfinished.
		bool abandoned() const noexcept { return abandoned_; }

	private:
		void* mutex_;
		bool abandoned_ = false;
	};
}
