#include "SFSE/trampoline.h"

#include "SFSE/branch_layout.h"
#include "SFSE/search_window.h"
#include "support/log.h"
#include "support/report.h"

#include <fmt/format.h>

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
		const auto around = hint ? reinterpret_cast<std::uintptr_t>(hint) : memory_.game_code_end();
		const auto block = do_create(size, around);
		if (!block) {
			report_and_terminate("failed to create trampoline");
		}
		set_memory(block, size, [&memory = memory_](void* a_block, std::size_t) {
			if (const auto released = memory.release(a_block); !released) {
				vlog::error("{}", released.error().message);
			}
		});
	}

	void* Trampoline::do_create(std::size_t size, std::uintptr_t hint)
	{
		const auto granularity = memory_.allocation_granularity();
		const auto window = search_window(hint, granularity);
		auto cursor = window.lower;
		do {
			const auto region = memory_.query(cursor);
			if (!region) {
				vlog::error("{}", region.error().message);
				return nullptr;
			}
			cursor = region->base + region->size;
			if (region->free) {
				// Asked for at address 0, the system would place the block anywhere.
				const auto candidate = std::max(align_up(region->base, granularity), granularity);
				if (candidate < cursor && cursor - candidate >= size) {
					const auto block = memory_.allocate(candidate, size);
					if (block) {
						return *block;
					}
					vlog::warn("{}", block.error().message);
				}
			}
		} while (cursor < window.upper);
		return nullptr;
	}

	void Trampoline::set_memory(void* block, std::size_t size, Deleter deleter)
	{
		std::memset(block, 0xCC, size);  // int3 wherever no stub is
		release();
		deleter_ = std::move(deleter);
		data_ = static_cast<std::byte*>(block);
		capacity_ = size;
		size_ = 0;
		log_stats();
	}

	void* Trampoline::do_allocate(std::size_t size)
	{
		if (capacity_ - size_ < size) {
			report_and_terminate("Failed to handle allocation request");
		}
		const auto memory = data_ + size_;
		size_ += size;
		return memory;
	}

	std::uintptr_t Trampoline::stub_for(std::uintptr_t destination)
	{
		auto found = stubs_.find(destination);
		if (found == stubs_.end()) {
			const auto stub = reinterpret_cast<std::uintptr_t>(do_allocate(sizeof(JumpStub)));
			log_stats();
			const JumpStub jump { .destination = destination };
			std::memcpy(reinterpret_cast<void*>(stub), &jump, sizeof jump);
			found = stubs_.emplace(destination, stub).first;
		}
		return found->second;
	}

	std::vector<Trampoline::BranchWrite> Trampoline::write_branches(
	    std::span<const Call> calls, std::uint8_t opcode, RanOn& ran_on)
	{
		std::vector<BranchWrite> writes;
		std::vector<TrampolineMemory::SiteCall> patches;
		std::vector<std::size_t> patched;  // the call each patch is for
		std::vector<std::uint32_t> protections;
		for (std::size_t i = 0; i < calls.size(); ++i) {
			const auto [site, destination] = calls[i];
			const auto stub = stub_for(destination);
			const auto displacement = branch_displacement(site, stub);
			if (!displacement) {
				report_and_terminate("displacement is out of range");
			}
			writes.push_back({ stub, {} });
			auto previous = memory_.make_writable(site, sizeof(CallPatch));
			if (!previous) {
				writes.back().written = std::move(previous).error();
				vlog::error("{}; the call at 0x{:X} stays unpatched", writes.back().written.error().message, site);
				continue;
			}
			patches.push_back({ site, { opcode, *displacement } });
			patched.push_back(i);
			protections.push_back(*previous);
		}
		if (patches.empty()) {
			return writes;
		}
		// The stubs are complete before a site can reach them.
		std::atomic_thread_fence(std::memory_order_release);
		const auto write = memory_.write_calls(patches);
		// Last made writable, first given back: sites on one page end with its first protection.
		for (auto p = patches.size(); p-- > 0;) {
			memory_.restore_protection(patches[p].site, sizeof(CallPatch), protections[p]);
		}
		if (const auto& listing = write.listing_trouble) {
			vlog::warn("{}; threads it did not list ran on while calls were written", listing->message);
			ran_on.unlisted = true;
		}
		for (const auto& trouble : write.troubles) {
			vlog::warn("{} for thread {}; it ran on while calls were written", trouble.why.message, trouble.thread);
			ran_on.threads.push_back(trouble.thread);
		}
		ran_on.stopped_after_walks = write.stopped_after_walks;
		if (write.let_go_after) {
			vlog::warn("another thread kept this one suspended while it held the game's threads; it was let go after "
			           "{} ms",
			    write.let_go_after);
		}
		for (std::size_t p = 0; p < patches.size(); ++p) {
			if (const auto thread = write.thread_inside[p]) {
				auto& written = writes[patched[p]].written;
				written = fail(fmt::format("thread {} stayed inside the call", thread));
				vlog::error("{}; the call at 0x{:X} stays unpatched", written.error().message, patches[p].site);
			}
		}
		return writes;
	}

	Trampoline::BranchWrite Trampoline::write_5branch(
	    std::uintptr_t site, std::uintptr_t destination, std::uint8_t opcode)
	{
		const Call call { site, destination };
		RanOn ran_on;
		return write_branches({ &call, 1 }, opcode, ran_on).front();
	}

	Trampoline::CallWrite Trampoline::write_call5(std::uintptr_t site, std::uintptr_t destination)
	{
		const Call call { site, destination };
		return write_calls5({ &call, 1 }).calls.front();
	}

	Trampoline::CallWrites Trampoline::write_calls5(std::span<const Call> calls)
	{
		// Every previous target is read before anything is written.
		CallWrites writes;
		for (const auto& call : calls) {
			CallPatch patch;
			std::memcpy(&patch, reinterpret_cast<const void*>(call.site), sizeof patch);
			writes.calls.push_back({ {}, branch_target(call.site, patch.displacement) });
		}
		const auto branches = write_branches(calls, kCallOpcode, writes.ran_on);
		for (std::size_t i = 0; i < calls.size(); ++i) {
			static_cast<BranchWrite&>(writes.calls[i]) = branches[i];
		}
		return writes;
	}

	void Trampoline::log_stats() const
	{
		vlog::debug("{} => {}B / {}B ({:05.2f}%)", name_, size_, capacity_,
		    static_cast<double>(size_) / static_cast<double>(capacity_) * 100.0);
	}

	void Trampoline::release()
	{
		if (data_ && deleter_) {
			deleter_(data_, capacity_);
		}
		stubs_.clear();
		data_ = nullptr;
		capacity_ = 0;
		size_ = 0;
	}
}
