/*
 * Takes a named lock through SharedTableMemory and ties its release to an object's lifetime. take
 * opens the lock, waits for it and returns a holder, whose destructor releases and then closes it.
 * The holder keeps a pointer to the memory object, which must outlive it.
 */
#include "REL/shared_table_lock.h"

#include "REL/shared_table_name.h"
#include "support/log.h"

#include <fmt/format.h>

#include <utility>

namespace REL
{
	Result<SharedTableLock> SharedTableLock::take(SharedTableMemory& memory, const std::string& name)
	{
		const auto wide_name = wide_object_name(name);
		if (!wide_name || !memory.open_lock(*wide_name)) {
			return fail("failed to create shared mapping");
		}
		using Wait = SharedTableMemory::Wait;
		// Tried without waiting first, so that the message is logged only when there is a wait.
		auto wait = memory.take_lock(std::chrono::milliseconds { 0 });
		if (wait == Wait::timed_out) {
			vlog::info("Waiting up to {} seconds for the lock {}: another running copy of the game is loading the "
			           "address library",
			    kWait.count(), name);
			wait = memory.take_lock(kWait);
		}
		if (wait == Wait::taken || wait == Wait::abandoned) {
			return SharedTableLock { memory, wait == Wait::abandoned };
		}
		// The lock is open but not owned here, so it is closed without a release.
		memory.close_lock();
		if (wait == Wait::timed_out) {
			return fail(fmt::format(
			    "Waited {} seconds in vain for the lock {}: another running copy of the game is still loading the "
			    "address library.\nClose the other copy of the game (it may be showing a message), then start the "
			    "game again.",
			    kWait.count(), name));
		}
		return fail("failed to create shared mapping");
	}

	// Clearing the source's pointer leaves one destructor to release the lock.
	SharedTableLock::SharedTableLock(SharedTableLock&& other) noexcept :
	    memory_(std::exchange(other.memory_, nullptr)),
	    abandoned_(other.abandoned_)
	{
	}

	SharedTableLock::~SharedTableLock()
	{
		if (memory_) {
			memory_->release_lock();
			memory_->close_lock();
		}
	}
}
