#pragma once
// The shared table's lock and mapping as Windows names them: a named mutex and
// a named file mapping backed by the paging file.
#include "REL/shared_table_memory.h"

namespace REL
{
	class WindowsSharedTableMemory final : public SharedTableMemory
	{
	public:
		WindowsSharedTableMemory() = default;
		~WindowsSharedTableMemory() override;
		WindowsSharedTableMemory(const WindowsSharedTableMemory&) = delete;
		WindowsSharedTableMemory& operator=(const WindowsSharedTableMemory&) = delete;

		bool open_lock(const std::wstring& name) override;
		Wait take_lock(std::chrono::milliseconds limit) override;
		void release_lock() noexcept override;
		void close_lock() noexcept override;

		std::uint64_t page_size() override;
		View attach_table(const std::wstring& name) override;
		View create_table(const std::wstring& name, std::uint64_t size) override;
		void close_table() noexcept override;

	private:
		// Maps all of the open mapping; empty, with nothing left open, if refused.
		View map_whole();

		void* mutex_ = nullptr;
		void* mapping_ = nullptr;
		void* view_ = nullptr;
	};
}
