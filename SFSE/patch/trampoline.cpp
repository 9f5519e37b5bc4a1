#include "SFSE/patch/trampoline.h"

#include "REL/page_protection.h"
#include "SFSE/patch/branch_layout.h"
#include "SFSE/patch/search_window.h"
#include "SFSE/patch/write_gate.h"
#include "support/log.h"
#include "support/report.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>
#include <variant>

namespace SFSE
{
	Trampoline::Trampoline(std::string name, VirtualMemory& memory, CodeWriter& code) :
	    name_(std::move(name)),
	    memory_(memory),
	    code_(code)
	{
	}

	Trampoline::~Trampoline()
	{
		release();
	}

	void Trampoline::create(std::size_t size, std::uintptr_t hint)
	{
		const auto block = do_create(size, hint);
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
			std::size_t call;  // its place among the calls written together
			std::uintptr_t site;
			std::array<std::uint8_t, sizeof(CallPatch)> old;  // the site's bytes before the write
			std::array<std::uint8_t, 4> displacement;
			std::uint32_t protection;        // given back after the write
			std::optional<Refusal> refused;  // the write given up, the call as it was
		};

		// The page is given back as it was found, unless it was found writable where its
		// section declares it not to be: another writer's passing change, never kept.
		std::uint32_t protection_after(std::uint32_t found, std::uint32_t declared)
		{
			return REL::writable(found) && !REL::writable(declared) ? declared : found;
		}

		// The system's serialisation, then Vantrel's own barrier, which holds where the
		// system's does nothing.
		void serialise(CodeWriter& code) noexcept
		{
			code.serialise();
			code.barrier();
		}

		// Writes until the bytes hold, making the site writable again before each retry: a
		// breakpoint of Vantrel's left in the code would keep threads waiting at it forever.
		void write_until_it_holds(VirtualMemory& memory, CodeWriter& code, std::uintptr_t site, std::uintptr_t address,
		    std::span<const std::uint8_t> bytes) noexcept
		{
			while (code.write_code(address, bytes)) {  // refused
				memory.make_writable(site, sizeof(CallPatch));
			}
		}

		// Rewrites the calls while other threads may run them, with every step taken for
		// all sites at once. A thread that meets a site's breakpoint waits in the handler
		// until the site's first byte is no breakpoint again, then runs the whole call. A
		// site whose breakpoint or displacement cannot be written, as another writer has
		// just taken the page's writability away, gets its old displacement and then its
		// old first byte back: its call is whole again before a waiting thread goes on.
		// From the first breakpoint on: no lock, no allocation, no log line; a thread
		// waiting in the handler may hold any of them.
		void write_behind_breakpoints(
		    VirtualMemory& memory, CodeWriter& code, std::span<Patch> patches, std::uint8_t opcode) noexcept
		{
			constexpr auto kDisplacement = offsetof(CallPatch, displacement);
			const std::uint8_t breakpoint[1] = { write_gate::kBreakpoint };
			const std::uint8_t head[1] = { opcode };
			for (auto& patch : patches) {
				patch.refused = code.write_code(patch.site, breakpoint);
			}
			// No processor goes on with the old bytes fetched before the breakpoint.
			serialise(code);
			for (auto& patch : patches) {
				if (patch.refused) {
					continue;
				}
				patch.refused = code.write_code(patch.site + kDisplacement, patch.displacement);
				if (patch.refused) {
					// Perhaps written in part.
					write_until_it_holds(memory, code, patch.site, patch.site + kDisplacement,
					    std::span { patch.old }.subspan(kDisplacement));
				}
			}
			serialise(code);
			for (const auto& patch : patches) {
				write_until_it_holds(
				    memory, code, patch.site, patch.site, patch.refused ? std::span { patch.old }.first(1) : head);
			}
			serialise(code);
			for (const auto& patch : patches) {
				code.flush_instruction_cache(patch.site, sizeof(CallPatch));
			}
		}
	}

	std::vector<Trampoline::BranchWrite> Trampoline::write_branches(std::span<const Call> calls, std::uint8_t opcode)
	{
		std::vector<BranchWrite> writes;
		std::vector<std::uintptr_t> sites;
		for (const auto& call : calls) {
			const auto stub = stub_for(call.destination);
			if (!branch_displacement(call.site, stub)) {
				report_and_terminate("displacement is out of range");
			}
			writes.push_back({ stub, {} });
			sites.push_back(call.site);
		}
		const auto refuse = [&](std::size_t i, Error why) {
			writes[i].written = std::move(why);
			vlog::error("{}; the call at 0x{:X} stays unpatched", writes[i].written.error().message, calls[i].site);
		};
		auto armed = code_.arm();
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
			const auto found = memory_.make_writable(site, sizeof(CallPatch));
			if (const auto refused = std::get_if<Refusal>(&found)) {
				// Its write ends here, so a breakpoint that someone else sets there is theirs.
				write_gate::close({ &site, 1 });
				refuse(i, system_refusal(*refused));
				continue;
			}
			auto& patch = patches.emplace_back(Patch { .call = i,
			    .site = site,
			    .old = {},
			    .displacement = std::bit_cast<std::array<std::uint8_t, 4>>(*branch_displacement(site, writes[i].stub)),
			    .protection = protection_after(std::get<std::uint32_t>(found), calls[i].declared_protection),
			    .refused = {} });
			std::memcpy(patch.old.data(), reinterpret_cast<const void*>(site), patch.old.size());
		}
		// The stubs are complete before a site can reach them.
		std::atomic_thread_fence(std::memory_order_release);
		write_behind_breakpoints(memory_, code_, patches, opcode);
		for (const auto& patch : patches) {
			write_gate::close({ &patch.site, 1 });
		}
		// Last made writable, first given back: sites on one page end with its first protection.
		// The write is over, so a refusal is logged at once.
		for (auto p = patches.size(); p-- > 0;) {
			const auto& patch = patches[p];
			if (const auto restored = memory_.restore_protection(patch.site, sizeof(CallPatch), patch.protection);
			    !restored) {
				vlog::error("{}; the page of the call at 0x{:X} stays writable", restored.error().message, patch.site);
			}
		}
		for (const auto& patch : patches) {
			if (patch.refused) {
				refuse(patch.call, system_refusal(*patch.refused));
			}
		}
		return writes;
	}

	Trampoline::BranchWrite Trampoline::write_5branch(
	    std::uintptr_t site, std::uintptr_t destination, std::uint8_t opcode, std::uint32_t declared_protection)
	{
		const Call call { site, destination, declared_protection };
		return write_branches({ &call, 1 }, opcode).front();
	}

	Trampoline::CallWrite Trampoline::write_call5(
	    std::uintptr_t site, std::uintptr_t destination, std::uint32_t declared_protection)
	{
		const Call call { site, destination, declared_protection };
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
