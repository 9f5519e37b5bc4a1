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

		// A view of a whole table mapping: the mapping's size rounded up to whole pages.
		struct View
		{
			void* data = nullptr;
			std::uint64_t bytes = 0;
		};

		// The bytes the system maps memory in.
		virtual std::uint64_t page_size() = 0;

		// Maps all of the named table another process made; empty, with nothing left open, when there is none.
		virtual View attach_table(const std::wstring& name) = 0;
		// Maps all of the named table, made of this size if there is none yet; empty if refused.
		virtual View create_table(const std::wstring& name, std::uint64_t size) = 0;
		// Unmaps and closes what of the table is open.
		virtual void close_table() noexcept = 0;
	};
}
