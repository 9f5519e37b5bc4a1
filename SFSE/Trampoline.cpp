/*
 * Redirects five-byte branch sites through jump stubs kept in a block near the code. create finds
 * and installs the block; write_call5 notes the old target and passes the site to write_5branch,
 * which finds or makes the stub for the destination and has patch_site rewrite the instruction.
 * Stubs are cut from the block one after another and remembered by destination until release drops
 * them, so a block has to be installed before the first site is written.
 */
#include "SFSE/Trampoline.h"

#include "SFSE/BranchLayout.h"
#include "SFSE/SearchWindow.h"
#include "support/log.h"
#include "support/report.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace SFSE
{
	Trampoline::Trampoline(std::string name, TrampolineMemory& memory) : name_(std::move(name)), memory_(memory) {}

	Trampoline::~Trampoline()
	{
		release();
	}

	void Trampoline::create(std::size_t size, void* hint)
	{
		// Without a hint the search centres on the end of the game's code.
		const auto around = hint ? reinterpret_cast<std::uintptr_t>(hint) : memory_.game_code_end();
		const auto block = do_create(size, around);
		if (!block) {
			report_and_terminate("failed to create trampoline");
		}
		// The deleter keeps a reference to the memory object, which therefore has to outlive this
		// trampoline.
		set_memory(block, size, [&memory = memory_](void* a_block, std::size_t) {
			if (!memory.release(a_block)) {
				vlog::error("VirtualFree failed with code: 0x{:08X}", memory.last_error());
			}
		});
	}

	// Walks the address space region by region through the search window and takes the first free
	// spot that fits and can be allocated; null when the window is exhausted or a query fails.
	void* Trampoline::do_create(std::size_t size, std::uintptr_t hint)
	{
		const auto granularity = memory_.allocation_granularity();
		const auto window = search_window(hint, granularity);
		auto cursor = window.lower;
		do {
			const auto region = memory_.query(cursor);
			if (!region) {
				vlog::error("VirtualQuery failed with code: 0x{:08X}", memory_.last_error());
				return nullptr;
			}
			// Moved on before the region is examined, so the cursor serves both as this region's
			// end below and as the next address to query.
			cursor = region->base + region->size;
			if (region->free) {
				// Asked for at address 0, the system would place the block anywhere.
				const auto candidate = std::max(align_up(region->base, granularity), granularity);
				// With a granularity of 0x10000, a free region from 0x11000 to 0x40000 gives
				// candidate 0x20000 with 0x20000 bytes of room. The first test guards the
				// subtraction: rounding up can pass the region's end, and the unsigned difference
				// would wrap.
				if (candidate < cursor && cursor - candidate >= size) {
					if (const auto block = memory_.allocate(candidate, size)) {
						return block;
					}
					// Not fatal, since the range may have been taken after the query; the walk
					// goes on with the next region.
					vlog::warn("VirtualAlloc failed with code: 0x{:08X}", memory_.last_error());
				}
			}
		} while (cursor < window.upper);
		return nullptr;
	}

	void Trampoline::set_memory(void* block, std::size_t size, Deleter deleter)
	{
		std::memset(block, 0xCC, size);  // int3 wherever no stub is
		release();
		// Assigned only after release, which still needs the previous deleter for the previous
		// block.
		deleter_ = std::move(deleter);
		data_ = static_cast<std::byte*>(block);
		capacity_ = size;
		size_ = 0;
		log_stats();
	}

	void* Trampoline::do_allocate(std::size_t size)
	{
		// size_ never exceeds capacity_, so the subtraction cannot wrap, whereas adding size to
		// size_ could for a huge request.
		if (capacity_ - size_ < size) {
			report_and_terminate("Failed to handle allocation request");
		}
		const auto memory = data_ + size_;
		size_ += size;
		return memory;
	}

	void Trampoline::write_5branch(std::uintptr_t site, std::uintptr_t destination, std::uint8_t opcode)
	{
		// Sites with the same destination share one stub, so only the first of them uses up room
		// in the block.
		auto found = stubs_.find(destination);
		if (found == stubs_.end()) {
			const auto stub = reinterpret_cast<std::uintptr_t>(do_allocate(sizeof(JumpStub)));
			log_stats();
			found = stubs_.emplace(destination, stub).first;
		}
		const auto stub = found->second;
		const auto displacement = branch_displacement(site, stub);
		// A relative branch reaches about 2 GiB either way, which is why it goes to the nearby
		// stub and the stub carries the full 64-bit destination.
		if (!displacement) {
			report_and_terminate("displacement is out of range");
		}
		const JumpStub jump { .destination = destination };
		std::memcpy(reinterpret_cast<void*>(stub), &jump, sizeof jump);
		patch_site(site, opcode, *displacement);
	}

	void Trampoline::patch_site(std::uintptr_t site, std::uint8_t opcode, std::int32_t displacement)
	{
		const auto previous = memory_.make_writable(site, sizeof(CallPatch));
		if (!previous) {
			vlog::error("VirtualProtect failed with code: 0x{:08X}; the call at 0x{:X} stays unpatched",
			    memory_.last_error(), site);
			return;
		}
		// The stub is complete before the site can reach it.
		std::atomic_thread_fence(std::memory_order_release);
		// Game threads may run through the site meanwhile: a volatile 4-byte member
		// is one mov, indivisible as long as it stays within a cache line.
		auto& patch = *reinterpret_cast<volatile CallPatch*>(site);
		// Redirecting an existing call leaves the opcode alone, so the displacement is the only
		// store a running thread can observe.
		if (patch.opcode != opcode) {
			patch.opcode = opcode;
		}
		patch.displacement = displacement;
		memory_.restore_protection(site, sizeof(CallPatch), *previous);
		memory_.flush_instruction_cache(site, sizeof(CallPatch));
	}

	std::uintptr_t Trampoline::write_call5(std::uintptr_t site, std::uintptr_t destination)
	{
		// Read before write_5branch overwrites it: the old displacement yields the former target,
		// which the caller gets back. The site must already hold a five-byte relative call, since
		// its bytes are decoded as one.
		CallPatch call;
		std::memcpy(&call, reinterpret_cast<const void*>(site), sizeof call);
		const auto previous = branch_target(site, call.displacement);
		write_5branch(site, destination, kCallOpcode);
		return previous;
	}

	void Trampoline::log_stats() const
	{
		vlog::debug("{} => {}B / {}B ({:05.2f}%)", name_, size_, capacity_,
		    static_cast<double>(size_) / static_cast<double>(capacity_) * 100.0);
	}

	void Trampoline::release()
	{
		// With no block this only resets the fields, so the destructor and a first set_memory can
		// both call it; clearing data_ keeps the deleter from running twice on one block.
		if (data_ && deleter_) {
			deleter_(data_, capacity_);
		}
		stubs_.clear();
		data_ = nullptr;
		capacity_ = 0;
		size_ = 0;
	}
}
