#include "REL/page_protection.h"
#include "SFSE/patch/trampoline.h"
#include "SFSE/patch/write_gate.h"

#include "tests/native/fake_memory.h"
#include "tests/support/log_capture.h"
#include "tests/support/throwing_report.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
	using Step = FakeMemory::Step;

	constexpr std::uintptr_t kDestination = 0x7FFA'1234'5678;
	// As the game's code section declares its pages.
	constexpr std::uint32_t kDeclared = FakeMemory::kExecuteRead;

	std::array<unsigned char, 5> bytes_at(std::uintptr_t address)
	{
		std::array<unsigned char, 5> bytes;
		std::memcpy(bytes.data(), reinterpret_cast<const void*>(address), bytes.size());
		return bytes;
	}

	// What the memory was asked, one line an event, with the sites by their number.
	std::vector<std::string> told(const FakeMemory& memory, const std::vector<std::uintptr_t>& sites,
	    const std::vector<std::vector<unsigned char>>& before)
	{
		std::vector<std::string> lines;
		for (const auto& event : memory.events) {
			if (event.step == Step::serialise || event.step == Step::barrier) {
				lines.push_back(event.step == Step::serialise ? "serialise" : "barrier");
				continue;
			}
			const auto n = static_cast<std::size_t>(
			    std::ranges::find_if(sites, [&](auto site) { return event.address - site < 5; }) - sites.begin());
			switch (event.step) {
			case Step::make_writable: lines.push_back(fmt::format("writable {}", n)); break;
			case Step::restore: lines.push_back(fmt::format("restore {} 0x{:02X}", n, event.protection)); break;
			case Step::flush: lines.push_back(fmt::format("flush {}", n)); break;
			default: {
				const auto old = std::equal(event.bytes.begin(), event.bytes.end(), before[n].begin() + 1);
				const auto what = event.address == sites[n] ? (event.bytes[0] == 0xCC ? "int3" : "opcode")
				                  : old                     ? "old displacement"
				                                            : "displacement";
				lines.push_back(fmt::format("{}{} {}", event.step == Step::refused_write ? "refused " : "", what, n));
			}
			}
		}
		return lines;
	}

	struct TrampolinePatch : testing::Test
	{
		FakeMemory memory;
		SFSE::Trampoline trampoline { "Default Trampoline", memory, memory };
		alignas(16) std::array<unsigned char, 128> block {};
		alignas(16) std::array<unsigned char, 16> code { 0x90, 0xE8, 0x10, 0x00, 0x00, 0x00, 0xC3 };

		std::uintptr_t site() { return reinterpret_cast<std::uintptr_t>(&code[1]); }
		std::uintptr_t stub() { return reinterpret_cast<std::uintptr_t>(block.data()); }

		std::array<unsigned char, 5> patched_call()
		{
			const auto d = static_cast<std::uint32_t>(stub() - (site() + 5));
			return { 0xE8, static_cast<unsigned char>(d), static_cast<unsigned char>(d >> 8),
				static_cast<unsigned char>(d >> 16), static_cast<unsigned char>(d >> 24) };
		}

		void SetUp() override { trampoline.set_memory(block.data(), block.size(), {}); }
	};
}

TEST_F(TrampolinePatch, CallPointsAtAStubThatJumpsToTheDestination)
{
	EXPECT_EQ(trampoline.write_call5(site(), kDestination, kDeclared).previous, site() + 0x15);

	const std::array<unsigned char, 14> expected_stub { 0xFF, 0x25, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0xFA, 0x7F, 0,
		0 };
	EXPECT_TRUE(std::equal(expected_stub.begin(), expected_stub.end(), block.begin()));
	EXPECT_EQ(block[14], 0xCC);

	EXPECT_EQ(bytes_at(site()), patched_call());
	EXPECT_EQ(code[0], 0x90);
	EXPECT_EQ(code[6], 0xC3);

	// Writable for the write only, then the old protection; the write flushed the instruction cache.
	EXPECT_EQ(told(memory, { site() }, { { 0xE8, 0x10, 0, 0, 0 } }),
	    (std::vector<std::string> { "writable 0", "int3 0", "serialise", "barrier", "displacement 0", "serialise",
	        "barrier", "opcode 0", "serialise", "barrier", "flush 0", "restore 0 0x20" }));
}

TEST_F(TrampolinePatch, PreviousTargetFollowsTheSignedDisplacement)
{
	code = { 0xE8, 0xF0, 0xFF, 0xFF, 0xFF };  // back 16 bytes
	EXPECT_EQ(trampoline.write_call5(reinterpret_cast<std::uintptr_t>(code.data()), kDestination, kDeclared).previous,
	    reinterpret_cast<std::uintptr_t>(code.data()) + 5 - 16);
}

TEST_F(TrampolinePatch, BranchTakesTheGivenOpcode)
{
	trampoline.write_5branch(site(), kDestination, 0xE9, kDeclared);
	EXPECT_EQ(code[1], 0xE9);
	EXPECT_EQ(bytes_at(site())[1], static_cast<unsigned char>(stub() - (site() + 5)));
}

TEST_F(TrampolinePatch, SitesWithOneDestinationShareItsStub)
{
	code = { 0xE8, 1, 2, 3, 4, 0xE8, 5, 6, 7, 8 };
	const auto first = reinterpret_cast<std::uintptr_t>(code.data());
	EXPECT_EQ(trampoline.write_call5(first, kDestination, kDeclared).previous, first + 5 + 0x04030201);
	EXPECT_EQ(trampoline.write_call5(first + 5, kDestination, kDeclared).previous, first + 10 + 0x08070605);
	EXPECT_EQ(trampoline.allocated_size(), 14u);
	std::int32_t one, two;
	std::memcpy(&one, &code[1], 4);
	std::memcpy(&two, &code[6], 4);
	EXPECT_EQ(first + 5 + one, stub());
	EXPECT_EQ(first + 10 + two, stub());
}

TEST_F(TrampolinePatch, RefusedProtectionLeavesTheSiteAndSaysSo)
{
	LogCapture log;
	memory.refuse_protection = true;
	const auto before = bytes_at(site());
	const auto write = trampoline.write_call5(site(), kDestination, kDeclared);
	EXPECT_EQ(write.previous, site() + 0x15);
	ASSERT_FALSE(write.written);
	EXPECT_EQ(write.written.error().message, "VirtualProtect failed with code: 0x000001E7");
	// The refusal is the one the memory made, not a copy of its text.
	EXPECT_STREQ(write.written.error().site.file_name(), "tests/native/fake_memory.h");
	EXPECT_EQ(bytes_at(site()), before);
	EXPECT_TRUE(memory.only(Step::flush).empty());
	EXPECT_EQ(log.lines().back(),
	    fmt::format("error: VirtualProtect failed with code: 0x000001E7; the call at 0x{:X} stays unpatched", site()));
}

TEST_F(TrampolinePatch, ThePageEndsAsFoundUnlessFoundWritableWhereItsSectionIsNot)
{
	struct Case
	{
		const char* what;
		std::uint32_t found;
		std::uint32_t declared;
		std::uint32_t restored;
	};
	const Case cases[] = {
		{ "as its section declares", REL::kPageExecuteRead, REL::kPageExecuteRead, REL::kPageExecuteRead },
		{ "another writer's passing change", REL::kPageExecuteReadWrite, REL::kPageExecuteRead, REL::kPageExecuteRead },
		{ "the same, uncached", REL::kPageExecuteReadWrite | 0x200, REL::kPageExecuteRead, REL::kPageExecuteRead },
		{ "writable, as its section is", REL::kPageExecuteReadWrite, REL::kPageExecuteWriteCopy,
		    REL::kPageExecuteReadWrite },
		{ "not writable, though not as declared", REL::kPageExecute, REL::kPageExecuteRead, REL::kPageExecute },
	};
	for (const auto& c : cases) {
		memory.protection_at[site()] = c.found;
		EXPECT_TRUE(trampoline.write_call5(site(), kDestination, c.declared).written) << c.what;
		EXPECT_EQ(memory.protection_at[site()], c.restored) << c.what;
	}
}

namespace
{
	// Another writer on the site's page: its write began before Vantrel's, so Vantrel finds
	// the page writable, and it gives the page back its read/execute protection once, in the
	// middle of Vantrel's write.
	struct SecondWriterCase
	{
		const char* what;
		std::uint8_t opcode;  // a jump's shows whether the call's own first byte came back
		int gives_back;       // after this serialisation, counted from 0; -1: as soon as the site was made writable
		std::size_t stored;   // what a refused write stores all the same
		bool written;
		std::vector<std::string> told;

		friend void PrintTo(const SecondWriterCase& c, std::ostream* out) { *out << c.what; }
	};

	class SecondWriter : public TrampolinePatch, public testing::WithParamInterface<SecondWriterCase>
	{
	};
}

TEST_P(SecondWriter, ARefusedWriteLeavesTheCallWholeAndThePageAsItsSectionDeclares)
{
	const auto& c = GetParam();
	memory.protection_at[site()] = FakeMemory::kExecuteReadWrite;
	bool given_back = false;
	const auto give_back = [&] {
		if (!std::exchange(given_back, true)) {
			memory.protection_at[site()] = FakeMemory::kExecuteRead;
		}
	};
	if (c.gives_back < 0) {
		memory.after_make_writable = [&](std::uintptr_t) { give_back(); };
	} else {
		memory.on_serialise = [&] {
			if (memory.serialisations.size() == static_cast<std::size_t>(c.gives_back) + 1) {
				give_back();
			}
		};
	}
	memory.stored_when_refused = c.stored;
	LogCapture log;
	const auto before = bytes_at(site());
	const auto write = trampoline.write_5branch(site(), kDestination, c.opcode, kDeclared);
	EXPECT_EQ(told(memory, { site() }, { { 0xE8, 0x10, 0, 0, 0 } }), c.told);
	if (c.written) {
		EXPECT_TRUE(write.written);
		auto patched = patched_call();
		patched[0] = c.opcode;
		EXPECT_EQ(bytes_at(site()), patched);
	} else {
		ASSERT_FALSE(write.written);
		EXPECT_EQ(write.written.error().message, "A store into the game's code failed with code: 0x000003E6");
		EXPECT_EQ(bytes_at(site()), before);
		EXPECT_EQ(log.lines().back(),
		    fmt::format(
		        "error: A store into the game's code failed with code: 0x000003E6; the call at 0x{:X} stays unpatched",
		        site()));
	}
	EXPECT_EQ(memory.protection_at[site()], kDeclared);
}

INSTANTIATE_TEST_SUITE_P(Writes, SecondWriter,
    testing::Values(
        SecondWriterCase { "Breakpoint", 0xE8, -1, 0, false,
            { "writable 0", "refused int3 0", "serialise", "barrier", "serialise", "barrier", "refused opcode 0",
                "writable 0", "opcode 0", "serialise", "barrier", "flush 0", "restore 0 0x20" } },
        SecondWriterCase { "BreakpointStoredAllTheSame", 0xE9, -1, 1, false,
            { "writable 0", "refused int3 0", "serialise", "barrier", "serialise", "barrier", "refused opcode 0",
                "writable 0", "opcode 0", "serialise", "barrier", "flush 0", "restore 0 0x20" } },
        SecondWriterCase { "DisplacementPartWay", 0xE9, 0, 2, false,
            { "writable 0", "int3 0", "serialise", "barrier", "refused displacement 0", "refused old displacement 0",
                "writable 0", "old displacement 0", "serialise", "barrier", "opcode 0", "serialise", "barrier",
                "flush 0", "restore 0 0x20" } },
        SecondWriterCase { "Opcode", 0xE8, 1, 0, true,
            { "writable 0", "int3 0", "serialise", "barrier", "displacement 0", "serialise", "barrier",
                "refused opcode 0", "writable 0", "opcode 0", "serialise", "barrier", "flush 0", "restore 0 0x20" } }),
    [](const auto& info) { return std::string { info.param.what }; });

namespace
{
	// Three calls side by side, the middle one going back 16 bytes.
	struct ThreeSites : TrampolinePatch
	{
		void SetUp() override
		{
			TrampolinePatch::SetUp();
			code = { 0xE8, 1, 0, 0, 0, 0xE8, 0xF0, 0xFF, 0xFF, 0xFF, 0xE8, 3, 0, 0, 0 };
			memory.watched = { at(0), at(1), at(2) };
		}

		std::uintptr_t at(std::size_t n) { return reinterpret_cast<std::uintptr_t>(code.data()) + 5 * n; }

		std::vector<unsigned char> patched(std::size_t n, std::size_t stub_index)
		{
			const auto d = static_cast<std::uint32_t>(stub() + 14 * stub_index - (at(n) + 5));
			return { 0xE8, static_cast<unsigned char>(d), static_cast<unsigned char>(d >> 8),
				static_cast<unsigned char>(d >> 16), static_cast<unsigned char>(d >> 24) };
		}

		std::vector<SFSE::Trampoline::CallWrite> write_all()
		{
			const SFSE::Trampoline::Call calls[] = { { at(0), kDestination, kDeclared },
				{ at(1), kDestination + 1, kDeclared }, { at(2), kDestination, kDeclared } };
			return trampoline.write_calls5(calls);
		}
	};

	std::vector<unsigned char> with_first_byte(std::vector<unsigned char> bytes, unsigned char first)
	{
		bytes[0] = first;
		return bytes;
	}

	// A thread that met the site's breakpoint now, as the handler lets it go: it
	// waited when its pause was called, which here ends the write for it.
	struct Arrival
	{
		bool resumed;
		bool waited;
	};

	std::uintptr_t waiting_at = 0;
	bool waited = false;

	Arrival arrive(std::uintptr_t site)
	{
		waiting_at = site;
		waited = false;
		const auto first = *reinterpret_cast<unsigned char*>(site);
		const bool resumed = SFSE::write_gate::resume_at_site(
		    site,
		    [](unsigned) noexcept {
			    waited = true;
			    *reinterpret_cast<unsigned char*>(waiting_at) = SFSE::kCallOpcode;
		    },
		    SFSE::write_gate::code_byte);
		*reinterpret_cast<unsigned char*>(site) = first;
		return { resumed, waited };
	}
}

TEST_F(ThreeSites, EachStepIsTakenForEverySiteBetweenThreeSerialisations)
{
	const std::vector<std::vector<unsigned char>> before = { { 0xE8, 1, 0, 0, 0 }, { 0xE8, 0xF0, 0xFF, 0xFF, 0xFF },
		{ 0xE8, 3, 0, 0, 0 } };
	const auto writes = write_all();
	ASSERT_EQ(writes.size(), 3u);
	EXPECT_EQ(writes[1].previous, at(1) + 5 - 16);
	const std::vector<std::vector<unsigned char>> after = { patched(0, 0), patched(1, 1), patched(2, 0) };

	// Breakpoints first, then the displacements behind them, then the opcode back.
	ASSERT_EQ(memory.serialisations.size(), 3u);
	std::vector<std::vector<unsigned char>> breakpoints, displaced;
	for (std::size_t n = 0; n < 3; ++n) {
		breakpoints.push_back(with_first_byte(before[n], 0xCC));
		displaced.push_back(with_first_byte(after[n], 0xCC));
	}
	EXPECT_EQ(memory.serialisations[0], breakpoints);
	EXPECT_EQ(memory.serialisations[1], displaced);
	EXPECT_EQ(memory.serialisations[2], after);

	// Each site writable before the first breakpoint; one byte, then four, then one, for
	// every site, each step ended by the system's serialisation and Vantrel's barrier;
	// the flushes after the last, then each site given back, last first.
	EXPECT_EQ(told(memory, { at(0), at(1), at(2) }, before),
	    (std::vector<std::string> { "writable 0", "writable 1", "writable 2", "int3 0", "int3 1", "int3 2", "serialise",
	        "barrier", "displacement 0", "displacement 1", "displacement 2", "serialise", "barrier", "opcode 0",
	        "opcode 1", "opcode 2", "serialise", "barrier", "flush 0", "flush 1", "flush 2", "restore 2 0x20",
	        "restore 1 0x20", "restore 0 0x20" }));
	EXPECT_EQ(memory.handler_arms, 1);
}

TEST_F(ThreeSites, AThreadAtASiteWaitsWhileItIsWrittenAndRunsTheCallAfterwards)
{
	std::vector<std::vector<Arrival>> seen;
	memory.on_serialise = [&] {
		auto& now = seen.emplace_back();
		for (std::size_t n = 0; n < 3; ++n) {
			now.push_back(arrive(at(n)));
		}
	};
	write_all();
	ASSERT_EQ(seen.size(), 3u);
	for (std::size_t n = 0; n < 3; ++n) {
		// Behind the breakpoint it waits; once the opcode is back it goes on at once.
		EXPECT_TRUE(seen[0][n].resumed && seen[0][n].waited) << n;
		EXPECT_TRUE(seen[1][n].resumed && seen[1][n].waited) << n;
		EXPECT_TRUE(seen[2][n].resumed && !seen[2][n].waited) << n;
		// Late, after the write: it goes on at once.
		EXPECT_TRUE(arrive(at(n)).resumed) << n;
		EXPECT_FALSE(arrive(at(n)).waited) << n;
	}
	EXPECT_EQ(std::vector<unsigned char>(code.begin(), code.begin() + 5), patched(0, 0));
}

TEST_F(ThreeSites, ASiteThatCannotBeMadeWritableIsNeitherWrittenNorGuarded)
{
	memory.refused_protections = { at(1) };
	LogCapture log;
	const auto writes = write_all();
	EXPECT_TRUE(writes[0].written);
	ASSERT_FALSE(writes[1].written);
	EXPECT_TRUE(writes[2].written);
	EXPECT_EQ(memory.serialisations.back()[1], (std::vector<unsigned char> { 0xE8, 0xF0, 0xFF, 0xFF, 0xFF }));
	for (const auto& event : memory.events) {
		EXPECT_FALSE(event.address >= at(1) && event.address < at(2)) << event.address;
	}
	// A breakpoint there now is someone else's.
	code[5] = 0xCC;
	EXPECT_EQ(arrive(at(1)).resumed, false);
	EXPECT_EQ(log.lines().back(),
	    fmt::format("error: VirtualProtect failed with code: 0x000001E7; the call at 0x{:X} stays unpatched", at(1)));
}

TEST_F(ThreeSites, AProtectionThatCannotBeGivenBackIsAnErrorAndTheOthersAreGivenBack)
{
	memory.refused_restores = { at(1) };
	LogCapture log;
	const auto writes = write_all();
	for (std::size_t n = 0; n < 3; ++n) {
		EXPECT_TRUE(writes[n].written) << n;
	}
	EXPECT_EQ(memory.protection_at[at(0)], kDeclared);
	EXPECT_EQ(memory.protection_at[at(1)], FakeMemory::kExecuteReadWrite);
	EXPECT_EQ(memory.protection_at[at(2)], kDeclared);
	std::vector<std::string> errors;
	std::ranges::copy_if(
	    log.lines(), std::back_inserter(errors), [](const auto& line) { return line.starts_with("error"); });
	EXPECT_EQ(
	    errors, (std::vector<std::string> { fmt::format(
	                "error: VirtualProtect failed with code: 0x000001E7; the page of the call at 0x{:X} stays writable",
	                at(1)) }));
}

TEST_F(ThreeSites, WithoutTheHandlerNoSiteIsTouched)
{
	memory.refuse_handler = true;
	LogCapture log;
	const auto writes = write_all();
	for (std::size_t n = 0; n < 3; ++n) {
		ASSERT_FALSE(writes[n].written) << n;
		EXPECT_EQ(writes[n].written.error().message, "AddVectoredExceptionHandler failed with code: 0x00000008");
	}
	EXPECT_TRUE(memory.events.empty());
	EXPECT_EQ(log.lines().back(),
	    fmt::format("error: AddVectoredExceptionHandler failed with code: 0x00000008; the call at 0x{:X} stays "
	                "unpatched",
	        at(2)));
}

TEST_F(TrampolinePatch, MoreSitesThanTheGateHoldsAreRefusedTogether)
{
	// The calls, then their trampoline's block, in one allocation.
	std::vector<unsigned char> many((SFSE::write_gate::kMostSites + 1) * 5 + 128, 0);
	trampoline.set_memory(&many[many.size() - 128], 128, {});
	std::vector<SFSE::Trampoline::Call> calls;
	for (std::size_t n = 0; n <= SFSE::write_gate::kMostSites; ++n) {
		many[5 * n] = 0xE8;
		calls.push_back({ reinterpret_cast<std::uintptr_t>(&many[5 * n]), kDestination, kDeclared });
	}
	const std::vector<unsigned char> before(many.begin(), many.end() - 128);
	const auto writes = trampoline.write_calls5(calls);
	for (const auto& write : writes) {
		ASSERT_FALSE(write.written);
		EXPECT_EQ(write.written.error().message, "no more than 64 sites can be written behind breakpoints");
	}
	EXPECT_EQ(std::vector<unsigned char>(many.begin(), many.end() - 128), before);
	// One fewer fits.
	calls.pop_back();
	for (const auto& write : trampoline.write_calls5(calls)) {
		EXPECT_TRUE(write.written);
	}
}

namespace
{
	// Readable, writable pages 2 GiB either side of a stub, the rest reserved only.
	class FarPages
	{
	public:
		static constexpr std::size_t kPage = 0x1000;
		static constexpr std::uintptr_t kReach = 0x8000'0000;

		FarPages()
		{
			span_ = mmap(nullptr, kSpan, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
			if (span_ == MAP_FAILED) {
				span_ = nullptr;
				return;
			}
			const auto start = reinterpret_cast<std::uintptr_t>(span_);
			stub_ = start + kReach + 2 * kPage;
			writable(stub_ - kReach - 2 * kPage, 3 * kPage);
			writable(stub_, kPage);
			writable(stub_ + kReach - 2 * kPage, 3 * kPage);
		}
		FarPages(const FarPages&) = delete;
		FarPages& operator=(const FarPages&) = delete;
		~FarPages()
		{
			if (span_) {
				munmap(span_, kSpan);
			}
		}

		bool ready() const { return span_ != nullptr; }
		std::uintptr_t stub() const { return stub_; }

	private:
		static constexpr std::size_t kSpan = 2 * kReach + 3 * kPage;

		static void writable(std::uintptr_t at, std::size_t size)
		{
			ASSERT_EQ(mprotect(reinterpret_cast<void*>(at), size, PROT_READ | PROT_WRITE), 0);
		}

		void* span_ = nullptr;
		std::uintptr_t stub_ = 0;
	};

	struct ReachCase
	{
		const char* what;
		std::int64_t displacement;  // stub - (site + 5)
		bool accepted;
	};

	class TrampolineReach : public testing::TestWithParam<ReachCase>
	{
	};
}

TEST_P(TrampolineReach, DisplacementMustFitASigned32BitField)
{
	const auto& c = GetParam();
	FarPages pages;
	ASSERT_TRUE(pages.ready()) << "cannot reserve 4 GiB of address space";
	FakeMemory memory;
	SFSE::Trampoline trampoline { "Default Trampoline", memory, memory };
	trampoline.set_memory(reinterpret_cast<void*>(pages.stub()), 128, {});

	const auto site = pages.stub() - 5 - static_cast<std::uintptr_t>(c.displacement);
	const std::array<unsigned char, 5> call { 0xE8, 0, 0, 0, 0 };
	std::memcpy(reinterpret_cast<void*>(site), call.data(), call.size());
	try {
		trampoline.write_call5(site, kDestination, kDeclared);
		EXPECT_TRUE(c.accepted) << "no report";
		const auto d = static_cast<std::uint32_t>(c.displacement);
		EXPECT_EQ(bytes_at(site),
		    (std::array<unsigned char, 5> { 0xE8, static_cast<unsigned char>(d), static_cast<unsigned char>(d >> 8),
		        static_cast<unsigned char>(d >> 16), static_cast<unsigned char>(d >> 24) }));
	} catch (const FatalReport& report) {
		EXPECT_FALSE(c.accepted);
		EXPECT_STREQ(report.what(), "displacement is out of range");
		EXPECT_EQ(bytes_at(site), call);
	}
}

INSTANTIATE_TEST_SUITE_P(Edges, TrampolineReach,
    testing::Values(ReachCase { "Lowest", -0x8000'0000ll, true }, ReachCase { "Highest", 0x7FFF'FFFFll, true },
        ReachCase { "OneBelowLowest", -0x8000'0001ll, false }, ReachCase { "OneAboveHighest", 0x8000'0000ll, false }),
    [](const auto& info) { return std::string { info.param.what }; });
