#pragma once
// A copy of some bytes in pages of their own that this process may read but
// not write, so that any write to them faults at once, with the writer's stack.
// The copy ends where a page without access begins, so a read past its end faults too.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <span>
#include <system_error>

class ReadOnlyPages
{
public:
	explicit ReadOnlyPages(std::span<const std::byte> bytes)
	{
		const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
		readable_ = (std::max<std::size_t>(bytes.size(), 1) + page - 1) / page * page;
		size_ = readable_ + page;
		pages_ =
		    static_cast<std::byte*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
		if (pages_ == MAP_FAILED) {
			throw std::system_error(errno, std::generic_category(), "mmap");
		}
		data_ = pages_ + readable_ - bytes.size();
		if (!bytes.empty()) {
			std::memcpy(data_, bytes.data(), bytes.size());
		}
		if (mprotect(pages_, readable_, PROT_READ) != 0 || mprotect(pages_ + readable_, page, PROT_NONE) != 0) {
			const auto error = errno;
			munmap(pages_, size_);
			throw std::system_error(error, std::generic_category(), "mprotect");
		}
	}
	~ReadOnlyPages() { munmap(pages_, size_); }
	ReadOnlyPages(const ReadOnlyPages&) = delete;
	ReadOnlyPages& operator=(const ReadOnlyPages&) = delete;

	void* data() const noexcept { return data_; }

private:
	std::size_t readable_;
	std::size_t size_;
	std::byte* pages_;
	std::byte* data_;
};
