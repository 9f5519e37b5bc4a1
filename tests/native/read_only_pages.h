#pragma once
// A copy of some bytes in pages of their own that this process may read but
// not write, so that any write to them faults at once, with the writer's stack.
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <span>
#include <system_error>

class ReadOnlyPages
{
public:
	explicit ReadOnlyPages(std::span<const std::byte> bytes) : size_(std::max<std::size_t>(bytes.size(), 1))
	{
		pages_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (pages_ == MAP_FAILED) {
			throw std::system_error(errno, std::generic_category(), "mmap");
		}
		if (!bytes.empty()) {
			std::memcpy(pages_, bytes.data(), bytes.size());
		}
		if (mprotect(pages_, size_, PROT_READ) != 0) {
			const auto error = errno;
			munmap(pages_, size_);
			throw std::system_error(error, std::generic_category(), "mprotect");
		}
	}
	~ReadOnlyPages() { munmap(pages_, size_); }
	ReadOnlyPages(const ReadOnlyPages&) = delete;
	ReadOnlyPages& operator=(const ReadOnlyPages&) = delete;

	void* data() const noexcept { return pages_; }

private:
	std::size_t size_;
	void* pages_;
};
