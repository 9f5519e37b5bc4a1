#include "Plugin/game_version.h"
#include "Plugin/shared/site_check.h"
#include "REL/page_protection.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

TEST(SiteCheck, LiesInCodeTakesEveryCallWhoseFiveBytesAreInsideTheSegment)
{
	constexpr std::uint64_t kBase = 0x140000000;
	constexpr std::uint64_t kStart = kBase + 0x1000;
	const REL::ModuleSegment code { kBase, kStart, 0x2000, 0x20 };
	const auto end = kStart + code.size;
	struct Case
	{
		const char* what;
		REL::ModuleSegment segment;
		std::uint64_t address;
		bool inside;
	};
	const Case cases[] = {
		{ "at the segment's start", code, kStart, true },
		{ "its five bytes end at the segment's end", code, end - 5, true },
		{ "one byte later", code, end - 4, false },
		{ "one byte before the segment", code, kStart - 1, false },
		{ "a segment of exactly five bytes", { kBase, kStart, 5, 0x20 }, kStart, true },
		{ "a segment shorter than five bytes", { kBase, kStart, 4, 0x20 }, kStart, false },
	};
	for (const auto& c : cases) {
		EXPECT_EQ(LiesInCode(c.segment, c.address), c.inside) << c.what;
	}
}

TEST(SiteCheck, ACallMustLeadToTheRowsCalleeOrOutOfTheGamesCode)
{
	constexpr std::uint64_t kBase = 0x140000000;
	const REL::ModuleSegment code { kBase, kBase + 0x1000, 0x2000, REL::kPageExecuteRead };
	const auto end = code.address + code.size;
	constexpr CallSite kSite { 139689, 679, 139694 };
	constexpr std::uint64_t kCallee = 0x1500;
	const RowChoice kMadeFor { RowChoice::Kind::made_for, kMadeForRow, kMadeForGame };
	// A game with a row of its own counts as the one its sites were found for.
	const RowChoice kPorted { RowChoice::Kind::ported, kMadeForRow, { 1, 10, 40, 0 } };
	const RowChoice kNoRow { RowChoice::Kind::none, kMadeForRow, { 1, 10, 40, 0 } };
	const auto other = [](const char* target, const char* advice) {
		return fmt::format("Patch site 139689+679 calls rva 0x{} in the game's code, not its callee 139694 at rva "
		                   "0x00001500; {}",
		    target, advice);
	};
	constexpr auto kMismatch = "the address library does not match this game.";
	struct Case
	{
		const char* what;
		std::uint64_t target;
		std::optional<std::uint64_t> callee;
		const RowChoice& choice;
		bool hook;
		std::optional<std::string> report;
	};
	const Case cases[] = {
		{ "the callee", kBase + kCallee, kCallee, kMadeFor, false, std::nullopt },
		{ "another function of the game", kBase + 0x1800, kCallee, kMadeFor, false, other("00001800", kMismatch) },
		{ "the code's first byte", code.address, kCallee, kMadeFor, false, other("00001000", kMismatch) },
		{ "the code's last byte", end - 1, kCallee, kMadeFor, false, other("00002FFF", kMismatch) },
		{ "the first byte past the code", end, kCallee, kMadeFor, true, std::nullopt },
		{ "the byte before the code", code.address - 1, kCallee, kMadeFor, true, std::nullopt },
		{ "another plugin's stub far away", 0x7FF000000000, kCallee, kMadeFor, true, std::nullopt },
		{ "the callee's id not in the library", kBase + kCallee, std::nullopt, kMadeFor, false,
		    "Patch site 139689+679: the id 139694 of its callee is not in the address library; " +
		        std::string { kMismatch } },
		{ "another function of a ported game version", kBase + 0x1800, kCallee, kPorted, false,
		    other("00001800", kMismatch) },
		{ "another function of a game version without a row", kBase + 0x1800, kCallee, kNoRow, false,
		    other("00001800", "Vantrel was made for game version " VANTREL_GAME_VERSION_TEXT ", but this game is "
		                      "version 1.10.40.0. Look for a Vantrel update for game version 1.10.40.0.") },
	};
	for (const auto& c : cases) {
		const auto check = CheckCallee(code, kSite, c.target, c.callee, c.choice);
		EXPECT_EQ(check.hook, c.hook) << c.what;
		EXPECT_EQ(check.report, c.report) << c.what;
	}
}
