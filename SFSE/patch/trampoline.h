#pragma once
// A block of executable memory within a rel32 reach of the game's code. Each
// destination gets one 14-byte absolute jump in it, and 5-byte calls in the
// game's code are pointed at those jumps while the game's threads run them: a
// breakpoint on a call's first byte keeps them out of it until it is whole.
// Used from one thread at a time.
#include "SFSE/patch/code_writer.h"
#include "SFSE/patch/virtual_memory.h"
#include "support/error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace SFSE
{
	class Trampoline
	{
	public:
		using Deleter = std::function<void(void* block, std::size_t size)>;

		Trampoline(std::string name, VirtualMemory& memory, CodeWriter& code);
		Trampoline(const Trampoline&) = delete;
		Trampoline& operator=(const Trampoline&) = delete;
		~Trampoline();

		// A block of its own within reach of the hint, or the fatal report.
		void create(std::size_t size, std::uintptr_t hint);
		// The lowest free block within reach of the hint; null if there is none.
		void* do_create(std::size_t size, std::uintptr_t hint);
		// Takes over a block; the deleter, if any, gives it back on release.
		void set_memory(void* block, std::size_t size, Deleter deleter);
		void* do_allocate(std::size_t size);

		struct BranchWrite
		{
			std::uintptr_t stub;
			Result<void> written;  // done once the site reaches the stub, else why it kept its bytes
		};
		struct CallWrite : BranchWrite
		{
			std::uintptr_t previous;  // where the call led before
		};

		struct Call
		{
			std::uintptr_t site;
			std::uintptr_t destination;
			// The page protection the site's section declares: its page never ends writable unless this is.
			std::uint32_t declared_protection;
		};

		// Points the 5-byte branch at the site to the destination's stub.
		BranchWrite write_5branch(
		    std::uintptr_t site, std::uintptr_t destination, std::uint8_t opcode, std::uint32_t declared_protection);
		// The same for a call.
		CallWrite write_call5(std::uintptr_t site, std::uintptr_t destination, std::uint32_t declared_protection);
		// The same for several calls, written together: each step of the write is
		// taken for all of them at once.
		std::vector<CallWrite> write_calls5(std::span<const Call> calls);

		void log_stats() const;
		void release();

		std::size_t capacity() const noexcept { return capacity_; }
		std::size_t allocated_size() const noexcept { return size_; }

	private:
		std::vector<BranchWrite> write_branches(std::span<const Call> calls, std::uint8_t opcode);
		std::uintptr_t stub_for(std::uintptr_t destination);

		std::map<std::uintptr_t, std::uintptr_t> stubs_;  // destination -> stub
		std::string name_;
		Deleter deleter_;
		std::byte* data_ = nullptr;
		std::size_t capacity_ = 0;
		std::size_t size_ = 0;
		VirtualMemory& memory_;
		CodeWriter& code_;
	};
}
