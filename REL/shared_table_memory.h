#pragma once
// What the shared table needs from the system's named memory and locks, so
// that attaching, building and cleaning up can run against a fake. It holds
// one lock and one table mapping at a time.
#include <chrono>
#include <cstdint>
#include <string>

namespace REL
{
	class SharedTableMemory
	{
	public:
		enum class Wait
		{
			taken,
			abandoned,  // taken, from a holder that ended without releasing it
			timed_out,
			failed,
		};

		virtual ~SharedTableMemory() = default;

		// Opens the named lock, made if there is none; false if refused.
		virtual bool open_lock(const std::wstring& name) = 0;
		// Waits at most this long to take the open lock.
		virtual Wait take_lock(std::chrono::milliseconds limit) = 0;
		// Releases the lock taken.
		virtual void release_lock() noexcept = 0;
		virtual void close_lock() noexcept = 0;

		// Maps the named table another process made; null, with nothing left open, when there is none.
		virtual void* attach_table(const std::wstring& name, std::uint64_t size) = 0;
		// Maps the named table, made if there is none yet; null if refused.
		virtual void* create_table(const std::wstring& name, std::uint64_t size) = 0;
		// Unmaps and closes what of the table is open.
		virtual void close_table() noexcept = 0;
	};
}
