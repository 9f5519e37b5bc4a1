#pragma once
// The named lock held around attaching to the shared table or building it, so
// that a plugin never sees another's table before it is decoded and sorted.
#include "REL/shared_table_memory.h"
#include "support/error.h"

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

		// Waits for the lock at most kWait; past that, or without a lock, the Error to report.
		static Result<SharedTableLock> take(SharedTableMemory& memory, const std::string& name);
		~SharedTableLock();
		SharedTableLock(SharedTableLock&& other) noexcept;
		SharedTableLock(const SharedTableLock&) = delete;
		SharedTableLock& operator=(const SharedTableLock&) = delete;
		SharedTableLock& operator=(SharedTableLock&&) = delete;

		// Its last holder ended without releasing it, so the table under it may be unfinished.
		bool abandoned() const noexcept { return abandoned_; }

	private:
		SharedTableLock(SharedTableMemory& memory, bool abandoned) noexcept : memory_(&memory), abandoned_(abandoned) {}

		SharedTableMemory* memory_;  // null once moved from
		bool abandoned_;
	};
}
