/*
 * Checks how the inspector judges the call at a patch site by where it leads. Each case aims site
 * 1's call in a game image built in memory, puts the callee into the library's table or leaves it
 * out, and compares the report for that site. An empty report means that the site passed.
 */
#include "tests/support/standin_like.h"
#include "tools/inspect/sites.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
	using standin_like::site_rva;
	using standin_like::target_rva;

	constexpr std::uint64_t kCalleeId = 900001;
	// The first rva past the code, 0x1400, so the last byte that a call may lead to is 0x13FF.
	constexpr std::uint32_t kCodeEnd = pe_writer::section_rva(0) + 0x400;

	// Site 1's call, now to the target.
	void call_to(standin_like::Game& game, std::uint32_t target)
	{
		// A relative call takes five bytes and counts its displacement from the instruction after
		// it. A target before that point wraps in the unsigned subtraction and becomes negative in
		// the cast.
		const auto displacement = static_cast<std::int32_t>(target - (site_rva(1) + 5));
		// The 1 skips the opcode, and taking off the section's rva turns an rva into an index into
		// its data.
		std::memcpy(game.image.sections[0].data.data() + site_rva(1) + 1 - pe_writer::section_rva(0), &displacement,
		    sizeof displacement);
	}

	// What the inspector reports at site 1, whose row names its callee or not, where the library puts the callee.
	std::optional<std::string> report_at_site_1(
	    std::uint32_t target, std::uint64_t row_callee, std::optional<std::uint32_t> callee)
	{
		auto game = standin_like::game();
		call_to(game, target);
		if (callee) {
			game.entries.push_back({ kCalleeId, *callee });
		}
		std::vector<REL::database::id_offset_entry> table;
		for (const auto& entry : game.entries) {
			table.push_back({ entry.id, entry.offset });
		}
		// The callee was appended last, so the table is put back into id order.
		std::ranges::sort(table, {}, &REL::database::id_offset_entry::id);
		const auto bytes = pe_writer::file_bytes(game.image);
		std::vector<std::byte> file(bytes.size());
		std::memcpy(file.data(), bytes.data(), bytes.size());
		const auto image = REL::PeImage::parse(std::move(file));
		EXPECT_TRUE(image);
		auto row = kMadeForRow;
		// Only the first site's callee is changed, and front() below takes the report of that same
		// site.
		row.sites[0].callee = row_callee;
		return inspect::inspect_sites(*image, table, { RowChoice::Kind::made_for, row, kMadeForGame }).front().report;
	}
}

TEST(InspectSites, ACallMustLeadToTheRowsCalleeAndIntoTheCode)
{
	const auto elsewhere = [](const char* target) {
		return fmt::format("Patch site 130787+130 calls rva 0x{} in the game's code, not its callee 900001 at rva "
		                   "0x00001310; the address library does not match this game.",
		    target);
	};
	// The plugin would take it for another plugin's hook; in a file there is none.
	const std::string past_the_code =
	    "Patch site 130787+130 does not hold a relative call into the game's code (its call leads to rva "
	    "0x00001400); the address library does not match this game.";
	struct Case
	{
		const char* what;
		std::uint32_t target;
		std::uint64_t row_callee;
		std::optional<std::uint32_t> callee;
		std::optional<std::string> report;
	};
	// A row with callee 0 names none, so only the bounds of the code are checked. With a callee,
	// its rva must match as well; a target outside the code is reported as such first.
	const Case cases[] = {
		{ "the callee", target_rva(1), kCalleeId, target_rva(1), std::nullopt },
		{ "the callee at the code's last byte", kCodeEnd - 1, kCalleeId, kCodeEnd - 1, std::nullopt },
		{ "another function", target_rva(2), kCalleeId, target_rva(1), elsewhere("00001320") },
		{ "the code's last byte", kCodeEnd - 1, kCalleeId, target_rva(1), elsewhere("000013FF") },
		{ "the first byte past the code", kCodeEnd, kCalleeId, target_rva(1), past_the_code },
		{ "the callee's id not in the library", target_rva(1), kCalleeId, std::nullopt,
		    "Patch site 130787+130: the id 900001 of its callee is not in the address library; the address library "
		    "does not match this game." },
		{ "a row without the callee, the code's last byte", kCodeEnd - 1, 0, std::nullopt, std::nullopt },
		{ "a row without the callee, the first byte past the code", kCodeEnd, 0, std::nullopt, past_the_code },
	};
	for (const auto& c : cases) {
		EXPECT_EQ(report_at_site_1(c.target, c.row_callee, c.callee), c.report) << c.what;
	}
}
