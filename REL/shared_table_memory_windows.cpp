#include "REL/shared_table_memory_windows.h"

#include <windows.h>

namespace REL
{
	namespace
	{
		constexpr DWORD kViewAccess = FILE_MAP_READ | FILE_MAP_WRITE;

		void* map_table(HANDLE mapping, std::uint64_t size)
		{
			return MapViewOfFile(mapping, kViewAccess, 0, 0, static_cast<SIZE_T>(size));
		}
	}

	WindowsSharedTableMemory::~WindowsSharedTableMemory()
	{
		close_table();
		close_lock();
	}

	bool WindowsSharedTableMemory::open_lock(const std::wstring& name)
	{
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

	void* WindowsSharedTableMemory::attach_table(const std::wstring& name, std::uint64_t size)
	{
		mapping_ = OpenFileMappingW(kViewAccess, FALSE, name.c_str());
		if (mapping_) {
			view_ = map_table(mapping_, size);
		}
		if (!view_) {
			close_table();
		}
		return view_;
	}

	void* WindowsSharedTableMemory::create_table(const std::wstring& name, std::uint64_t size)
	{
		mapping_ = OpenFileMappingW(kViewAccess, FALSE, name.c_str());
		if (!mapping_) {
			mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(size >> 32),
			    static_cast<DWORD>(size), name.c_str());
		}
		if (mapping_) {
			view_ = map_table(mapping_, size);
		}
		return view_;
	}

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
