/*
 * Implements the shared table's lock and memory with a named mutex, a named file mapping and one
 * view of it. attach_table and create_table each leave a mapping handle for map_whole, which
 * returns the view with its size or closes what was opened. The object has room for one of each
 * handle, so close the old one before opening another, or it leaks. Windows ties a mutex to the
 * thread that took it, so that thread must also release it.
 */
#include "REL/shared_table_memory_windows.h"

#include <windows.h>

namespace REL
{
	namespace
	{
		constexpr DWORD kViewAccess = FILE_MAP_READ | FILE_MAP_WRITE;
	}

	WindowsSharedTableMemory::~WindowsSharedTableMemory()
	{
		close_table();
		close_lock();
	}

	bool WindowsSharedTableMemory::open_lock(const std::wstring& name)
	{
		// Opens the mutex if the name already exists. FALSE leaves it unowned, so ownership comes
		// only through take_lock.
		mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
		return mutex_ != nullptr;
	}

	SharedTableMemory::Wait WindowsSharedTableMemory::take_lock(std::chrono::milliseconds limit)
	{
		switch (WaitForSingleObject(mutex_, static_cast<DWORD>(limit.count()))) {
		case WAIT_OBJECT_0: return Wait::taken;
		// An abandoned mutex is owned all the same, by the thread that saw it abandoned.
		case WAIT_ABANDONED: return Wait::abandoned;
		case WAIT_TIMEOUT: return Wait::timed_out;
		default: return Wait::failed;
		}
	}

	void WindowsSharedTableMemory::release_lock() noexcept
	{
		ReleaseMutex(mutex_);
	}

	void WindowsSharedTableMemory::close_lock() noexcept
	{
		if (mutex_) {
			CloseHandle(mutex_);
			mutex_ = nullptr;
		}
	}

	std::uint64_t WindowsSharedTableMemory::page_size()
	{
		SYSTEM_INFO system;
		GetSystemInfo(&system);
		return system.dwPageSize;
	}

	SharedTableMemory::View WindowsSharedTableMemory::attach_table(const std::wstring& name)
	{
		mapping_ = OpenFileMappingW(kViewAccess, FALSE, name.c_str());
		return map_whole();
	}

	SharedTableMemory::View WindowsSharedTableMemory::create_table(const std::wstring& name, std::uint64_t size)
	{
		mapping_ = OpenFileMappingW(kViewAccess, FALSE, name.c_str());
		if (!mapping_) {
			// The size goes in as two 32-bit halves: 0x120000000 becomes 1 and 0x20000000. If
			// another process makes the name just before this call, the existing mapping is opened
			// at its own size.
			mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(size >> 32),
			    static_cast<DWORD>(size), name.c_str());
		}
		return map_whole();
	}

	SharedTableMemory::View WindowsSharedTableMemory::map_whole()
	{
		// All of the mapping, whatever size it was made with, so that the view's
		// region shows that size; a view of the size asked for would hide it.
		if (mapping_) {
			view_ = MapViewOfFile(mapping_, kViewAccess, 0, 0, 0);
		}
		MEMORY_BASIC_INFORMATION region {};
		// RegionSize counts whole pages: with 4096-byte pages, a 5000-byte mapping gives 8192.
		if (view_ && VirtualQuery(view_, &region, sizeof region) == sizeof region) {
			return { view_, region.RegionSize };
		}
		close_table();
		return {};
	}

	// The view and the mapping are tested separately, since map_whole may fail with only the
	// mapping open. Nulling both lets the destructor call this again after an explicit close.
	void WindowsSharedTableMemory::close_table() noexcept
	{
		if (view_) {
			UnmapViewOfFile(view_);
			view_ = nullptr;
		}
		if (mapping_) {
			CloseHandle(mapping_);
			mapping_ = nullptr;
		}
	}
}
