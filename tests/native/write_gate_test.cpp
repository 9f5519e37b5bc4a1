#include "SFSE/patch/write_gate.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace
{
	using namespace SFSE::write_gate;

	constexpr unsigned char kCall = 0xE8;

	std::uintptr_t address(const unsigned char& byte)
	{
		return reinterpret_cast<std::uintptr_t>(&byte);
	}

	// A pause that must never come: the answer is known at once.
	void never(unsigned) noexcept
	{
		ADD_FAILURE() << "the handler waited";
	}

	unsigned char* ending = nullptr;
	unsigned pauses = 0;

	// The writer puts the opcode back at the third pause.
	void write_ends(unsigned round) noexcept
	{
		pauses = round + 1;
		if (round == 2) {
			*ending = kCall;
		}
	}

	// The handler's byte read, just after its read of the generation: the next write
	// of the site begins there, breakpoint and all, before the byte is read.
	bool begun = false;
	std::uint8_t write_begins_first(std::uintptr_t site) noexcept
	{
		if (!begun) {
			begun = true;
			EXPECT_TRUE(open({ &site, 1 }));
			*reinterpret_cast<unsigned char*>(site) = 0xCC;
		}
		return code_byte(site);
	}

	void open_one(std::uintptr_t site)
	{
		ASSERT_TRUE(open({ &site, 1 }));
	}

	void close_one(std::uintptr_t site)
	{
		close({ &site, 1 });
	}
}

TEST(WriteGate, ABreakpointAtASiteBeingWrittenWaitsUntilTheCallIsBack)
{
	std::array<unsigned char, 10> code { 0xCC, 1, 2, 3, 4, 0xCC };
	open_one(address(code[0]));
	ending = &code[0];
	pauses = 0;
	EXPECT_TRUE(resume_at_site(address(code[0]), write_ends, code_byte));
	EXPECT_EQ(pauses, 3u);
	// One byte further is no site, even with a breakpoint there.
	EXPECT_FALSE(resume_at_site(address(code[5]), never, code_byte));
	EXPECT_FALSE(resume_at_site(0, never, code_byte));
	close_one(address(code[0]));
}

TEST(WriteGate, AfterTheWriteOnlyAThreadThatMetVantrelsBreakpointGoesOn)
{
	std::array<unsigned char, 5> code { 0xCC, 1, 2, 3, 4 };
	open_one(address(code[0]));
	code[0] = kCall;
	close_one(address(code[0]));
	// Late: it met the breakpoint during the write, and the call is whole now.
	EXPECT_TRUE(resume_at_site(address(code[0]), never, code_byte));
	// A breakpoint set there now is a debugger's or another plugin's.
	code[0] = 0xCC;
	EXPECT_FALSE(resume_at_site(address(code[0]), never, code_byte));
}

TEST(WriteGate, AWriteThatBeginsWhileTheHandlerLooksIsWaitedFor)
{
	std::array<unsigned char, 5> code { kCall, 1, 2, 3, 4 };
	const auto site = address(code[0]);
	// A thread that met the first write's breakpoint reaches the handler after that write.
	open_one(site);
	close_one(site);
	begun = false;
	ending = &code[0];
	pauses = 0;
	EXPECT_TRUE(resume_at_site(site, write_ends, write_begins_first));
	EXPECT_EQ(pauses, 3u);
	close_one(site);
}

TEST(WriteGate, ASiteWrittenAgainKeepsOneEntryAndTheOldestWriteGivesWay)
{
	std::array<unsigned char, 5 * (kMostSites + 1)> code {};
	const auto site = [&](std::size_t n) { return address(code[5 * n]); };
	for (std::size_t n = 0; n <= kMostSites; ++n) {
		code[5 * n] = kCall;
	}
	for (int toggle = 0; toggle < 5000; ++toggle) {
		open_one(site(0));
		close_one(site(0));
	}
	for (std::size_t n = 1; n < kMostSites; ++n) {
		open_one(site(n));
		close_one(site(n));
	}
	// The table is full now, and every site in it is still known.
	for (std::size_t n = 0; n < kMostSites; ++n) {
		EXPECT_TRUE(resume_at_site(site(n), never, code_byte)) << n;
	}
	open_one(site(kMostSites));
	close_one(site(kMostSites));
	EXPECT_FALSE(resume_at_site(site(0), never, code_byte));
	EXPECT_TRUE(resume_at_site(site(1), never, code_byte));
	EXPECT_TRUE(resume_at_site(site(kMostSites), never, code_byte));
}

TEST(WriteGate, OneWriteOfMoreSitesThanTheTableHoldsIsRefused)
{
	std::array<unsigned char, kMostSites + 1> code {};
	std::vector<std::uintptr_t> sites;
	for (auto& byte : code) {
		sites.push_back(address(byte));
	}
	EXPECT_FALSE(open(sites));
	sites.pop_back();
	EXPECT_TRUE(open(sites));
	close(sites);
}
