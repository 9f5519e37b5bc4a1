#include "SFSE/trampoline.h"

#include "SFSE/branch_layout.h"
#include "SFSE/search_window.h"
#include "SFSE/write_gate.h"
#include "support/log.h"
#include "support/report.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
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

	namespace
	{
		struct Patch
		{
			std::uintptr_t site;
			std::array<std::uint8_t, 4> displacement;
			std::uint32_t protection;  // the site's own, given back after the write
		};

		// Rewrites the calls while other threads may run them, with every step taken for
		// all sites at once. A thread that meets a site's breakpoint waits in the handler
		// until the site's first byte is the opcode again, then runs the whole call. From
		// the first breakpoint on: no lock, no allocation, no log line; a thread waiting
		// in the handler may hold any of them.
		void write_behind_breakpoints(TrampolineMemory& memory, std::span<const Patch> patches, std::uint8_t opcode)
		{
			const std::uint8_t breakpoint[1] = { write_gate::kBreakpoint };
			const std::uint8_t head[1] = { opcode };
			for (const auto& patch : patches) {
				memory.write_code(patch.site, breakpoint);
			}
			// No processor goes on with the old bytes fetched before the breakpoint.
			memory.serialise();
			for (const auto& patch : patches) {
				memory.write_code(patch.site + offsetof(CallPatch, displacement), patch.displacement);
			}
			memory.serialise();
			for (const auto& patch : patches) {
				memory.write_code(patch.site, head);
			}
			memory.serialise();
			for (const auto& patch : patches) {
				memory.flush_instruction_cache(patch.site, sizeof(CallPatch));
			}
		}
	}

	std::vector<Trampoline::BranchWrite> Trampoline::write_branches(std::span<const Call> calls, std::uint8_t opcode)
	{
		std::vector<BranchWrite> writes;
		std::vector<std::uintptr_t> sites;
		for (const auto& [site, destination] : calls) {
			const auto stub = stub_for(destination);
			if (!branch_displacement(site, stub)) {
				report_and_terminate("displacement is out of range");
			}
			writes.push_back({ stub, {} });
			sites.push_back(site);
		}
		const auto refuse = [&](std::size_t i, Error why) {
			writes[i].written = std::move(why);
			vlog::error("{}; the call at 0x{:X} stays unpatched", writes[i].written.error().message, calls[i].site);
		};
		auto armed = memory_.arm_breakpoint_handler();
		if (armed && !write_gate::open(sites)) {
			armed =
			    fail(fmt::format("no more than {} sites can be written behind breakpoints", write_gate::kMostSites));
		}
		if (!armed) {
			for (std::size_t i = 0; i < calls.size(); ++i) {
				refuse(i, armed.error());
			}
			return writes;
		}
		std::vector<Patch> patches;
		for (std::size_t i = 0; i < calls.size(); ++i) {
			const auto site = calls[i].site;
			auto previous = memory_.make_writable(site, sizeof(CallPatch));
			if (!previous) {
				// Its write ends here, so a breakpoint that someone else sets there is theirs.
				write_gate::close({ &site, 1 });
				refuse(i, std::move(previous).error());
				continue;
			}
			patches.push_back({ site,
			    std::bit_cast<std::array<std::uint8_t, 4>>(*branch_displacement(site, writes[i].stub)), *previous });
		}
		// The stubs are complete before a site can reach them.
		std::atomic_thread_fence(std::memory_order_release);
		write_behind_breakpoints(memory_, patches, opcode);
		for (const auto& patch : patches) {
			write_gate::close({ &patch.site, 1 });
		}
		// Last made writable, first given back: sites on one page end with its first protection.
		for (auto p = patches.size(); p-- > 0;) {
			memory_.restore_protection(patches[p].site, sizeof(CallPatch), patches[p].protection);
		}
		return writes;
	}

	Trampoline::BranchWrite Trampoline::write_5branch(
	    std::uintptr_t site, std::uintptr_t destination, std::uint8_t opcode)
	{
		const Call call { site, destination };
		return write_branches({ &call, 1 }, opcode).front();
	}

	Trampoline::CallWrite Trampoline::write_call5(std::uintptr_t site, std::uintptr_t destination)
	{
		const Call call { site, destination };
		return write_calls5({ &call, 1 }).front();
	}

	std::vector<Trampoline::CallWrite> Trampoline::write_calls5(std::span<const Call> calls)
	{
		// Every previous target is read before anything is written.
		std::vector<CallWrite> writes;
		for (const auto& call : calls) {
			CallPatch patch;
			std::memcpy(&patch, reinterpret_cast<const void*>(call.site), sizeof patch);
			writes.push_back({ {}, branch_target(call.site, patch.displacement) });
		}
		const auto branches = write_branches(calls, kCallOpcode);
		for (std::size_t i = 0; i < calls.size(); ++i) {
			static_cast<BranchWrite&>(writes[i]) = branches[i];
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
