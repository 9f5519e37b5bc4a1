/*
 * Carries call sites from one game build to another by id. port picks the known row for the old
 * game and port_listed takes a caller's list; both go through port_sites, which builds a Side per
 * game and runs find_site on each site. find_site names the callee by its id in the old library,
 * notes which of the function's calls to that callee the site is, and takes the call of the same
 * rank in the new game. A site counts as found when its offset is set; otherwise its reason says
 * what stopped the search.
 */
#include "tools/inspect/port.h"

#include "tools/inspect/function_code.h"
#include "tools/inspect/unwind.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace inspect
{
	namespace
	{
		using REL::database::id_offset_entry;

		// A game's side of the port: its ids both ways and its function table.
		class Side
		{
		public:
			// Keeps a reference to the game, so the PortGame must outlive the Side. The function
			// table is read once here; a failure is kept and comes back from each code_of call
			// instead of stopping the construction.
			Side(const PortGame& game, std::string_view library) :
			    game_(game),
			    library_(library),
			    by_offset_(game.table.begin(), game.table.end()),
			    functions_(FunctionTable::read(game.image))
			{
				// ids_at searches this copy by offset, while offset_of needs the game's own table
				// in its own order. The stable sort keeps ids that share an offset in the order
				// the table had them.
				std::ranges::stable_sort(by_offset_, {}, &id_offset_entry::offset);
			}

			[[nodiscard]] std::optional<std::uint64_t> offset_of(std::uint64_t id) const
			{
				const auto* found = REL::database::find_id(game_.table, id);
				if (!found) {
					return std::nullopt;
				}
				return found->offset;
			}

			// Every id whose offset is exactly the RVA.
			[[nodiscard]] std::vector<std::uint64_t> ids_at(std::uint64_t rva) const
			{
				// equal_range is valid only because the constructor sorted by offset. An RVA
				// without an id gives an empty range and so an empty list.
				const auto [first, last] = std::ranges::equal_range(by_offset_, rva, {}, &id_offset_entry::offset);
				std::vector<std::uint64_t> ids;
				for (auto entry = first; entry != last; ++entry) {
					ids.push_back(entry->id);
				}
				return ids;
			}

			[[nodiscard]] Result<std::vector<Instruction>> code_of(std::uint64_t start) const
			{
				if (!functions_) {
					return Error { functions_.error() };
				}
				// A function may be split into several parts, so its extent is looked up first and
				// the parts are decoded together.
				const auto parts = functions_->extent(start);
				if (!parts) {
					return Error { parts.error() };
				}
				return decode_function(game_.image, *parts);
			}

			[[nodiscard]] std::string_view library() const noexcept { return library_; }

		private:
			const PortGame& game_;
			std::string_view library_;
			std::vector<id_offset_entry> by_offset_;
			Result<FunctionTable> functions_;
		};

		std::vector<const Instruction*> calls_to(const std::vector<Instruction>& code, std::uint64_t target)
		{
			std::vector<const Instruction*> calls;
			for (const auto& instruction : code) {
				// An instruction without a call target compares unequal to any address, so it
				// needs no test of its own.
				if (instruction.call_target == target) {
					calls.push_back(&instruction);
				}
			}
			return calls;
		}

		// The unsigned subtraction checks both ends at once. For an instruction at 0x1000 of
		// length 5, 0x1004 gives 4 and is inside, 0x1005 gives 5 and is not, and 0x0FFF wraps to a
		// huge number and is not.
		bool inside(const std::vector<Instruction>& code, std::uint64_t rva)
		{
			return std::ranges::any_of(
			    code, [&](const Instruction& instruction) { return rva - instruction.rva < instruction.length; });
		}

		void find_site(SitePort& site, const Side& old_side, const Side& new_side)
		{
			const auto id = site.old_site.id;
			const auto old_start = old_side.offset_of(id);
			if (!old_start) {
				site.reason = fmt::format("id {} is not in the {} library", id, old_side.library());
				return;
			}
			const auto old_code = old_side.code_of(*old_start);
			if (!old_code) {
				site.reason = "in the old game, " + old_code.error().message;
				return;
			}
			const auto old_rva = *old_start + site.old_site.offset;
			const auto at = std::ranges::find(*old_code, old_rva, &Instruction::rva);
			if (at == old_code->end()) {
				// No instruction starts at the address here, so being inside one means the old
				// offset points into its middle.
				site.reason = inside(*old_code, old_rva) ? "the old site is not on an instruction boundary"
				                                         : "the old site is not in its function's parts";
				return;
			}
			if (!at->call_target) {
				site.reason = "the old site holds no relative call";
				return;
			}
			const auto callee_ids = old_side.ids_at(*at->call_target);
			// The callee is looked up in the new library by id, so it needs exactly one. With none
			// there is nothing to look up, and with several the ids could lead to different
			// functions there.
			if (callee_ids.size() != 1) {
				site.reason =
				    callee_ids.empty()
				        ? fmt::format("the callee at rva 0x{:08X} has no id in the old library", *at->call_target)
				        : fmt::format("the callee at rva 0x{:08X} has {} ids in the old library ({})", *at->call_target,
				              callee_ids.size(), fmt::join(callee_ids, ", "));
				return;
			}
			// Set before the new game is looked at, so a site that fails later still tells which
			// callee it had.
			site.callee = callee_ids.front();
			const auto old_calls = calls_to(*old_code, *at->call_target);
			site.calls = static_cast<int>(old_calls.size());
			// The search compares addresses, which works because calls_to points into the same
			// old_code that at does; old_code must not change in between. If the site is the
			// second of three calls, the index is 1 and call becomes 2.
			site.call = static_cast<int>(std::ranges::find(old_calls, &*at) - old_calls.begin()) + 1;

			const auto new_start = new_side.offset_of(id);
			if (!new_start) {
				site.reason = fmt::format("id {} is gone from the new library", id);
				return;
			}
			const auto new_callee = new_side.offset_of(*site.callee);
			if (!new_callee) {
				site.reason = fmt::format("the callee's id {} is gone from the new library", *site.callee);
				return;
			}
			const auto new_code = new_side.code_of(*new_start);
			if (!new_code) {
				site.reason = "in the new game, " + new_code.error().message;
				return;
			}
			// The new calls are matched against the callee's new address, which may have moved
			// while its id stayed.
			const auto new_calls = calls_to(*new_code, *new_callee);
			if (new_calls.empty()) {
				site.reason = fmt::format("no call to callee {} is left", *site.callee);
				return;
			}
			// The rank carries over only while the number of calls is the same. Had a call been
			// added or removed, the second call could be a different one.
			if (new_calls.size() != old_calls.size()) {
				site.reason = fmt::format(
				    "the calls to callee {} went from {} to {}", *site.callee, old_calls.size(), new_calls.size());
				return;
			}
			// call counts from 1 and both lists have the same length, so the index is in range.
			const auto& found = *new_calls[static_cast<std::size_t>(site.call - 1)];
			// A part of the function can lie below its start. The offset is an unsigned distance
			// from the start, so the subtraction below would wrap for such a call.
			if (found.rva < *new_start) {
				site.reason = fmt::format("the new site (rva 0x{:08X}) lies before the function's start", found.rva);
				return;
			}
			if (!found.plain_call) {
				site.reason = fmt::format("the new call at rva 0x{:08X} is not a plain E8 call", found.rva);
				return;
			}
			// Set last, after every check has passed, because callers take a present offset as
			// success. A function at 0x2000 with its call at 0x2031 gives 0x31.
			site.offset = found.rva - *new_start;
		}

		std::string row_list(std::span<const CallSiteRow> rows)
		{
			std::vector<std::string> names;
			for (const auto& row : rows) {
				names.push_back(row_name(row.game, row.platform));
			}
			return fmt::format("{}", fmt::join(names, ", "));
		}
	}

	// An empty platform stands for a row that holds on both platforms and is written so.
	std::string row_name(const REL::Version& game, const std::optional<REL::database::Platform>& platform)
	{
		return fmt::format(
		    "{} ({})", game.string("."), platform ? REL::database::platform_name(*platform) : "both platforms");
	}

	std::string row_code(const CallSiteRow& row)
	{
		std::vector<std::string> sites;
		for (const auto& site : row.sites) {
			sites.push_back(fmt::format("{{ {}, {}, {} }}", site.id, site.offset, site.callee));
		}
		const auto platform = !row.platform ? "std::nullopt"
		                      : *row.platform == REL::database::Platform::steam
		                          ? "REL::database::Platform::steam"
		                          : "REL::database::Platform::microsoft_store";
		// Doubled braces in the format print as single ones, so the text has the form { { 1, 2, 3,
		// 0 }, std::nullopt, { { { 10, 20, 30 } } } }, and can be pasted as a table entry. The
		// trailing comma belongs to it.
		return fmt::format("{{ {{ {}, {}, {}, {} }}, {}, {{ {{ {} }} }} }},", row.game.major, row.game.minor,
		    row.game.patch, row.game.build, platform, fmt::join(sites, ", "));
	}

	namespace
	{
		// Each site found again; the count of those with no new offset.
		std::size_t port_sites(
		    Port& result, const PortGame& old_game, const PortGame& new_game, std::span<const CallSite> sites)
		{
			result.from = old_game.version;
			result.to = new_game.version;
			result.from_platform = old_game.platform;
			result.platform = new_game.platform;
			// Built once for the whole list, since each Side sorts a full id table and reads a
			// function table.
			const Side old_side { old_game, "old" };
			const Side new_side { new_game, "new" };
			std::size_t missing = 0;
			for (std::size_t i = 0; i < sites.size(); ++i) {
				// The reference holds only until the next emplace_back, so the site must be
				// finished within this pass.
				auto& site = result.sites.emplace_back();
				site.number = static_cast<int>(i + 1);
				site.old_site = sites[i];
				find_site(site, old_side, new_side);
				if (!site.offset) {
					// find_site may have filled these before it failed. Clearing them leaves a
					// rank and a count only on found sites; the callee and the reason stay.
					site.call = site.calls = 0;
					++missing;
				}
			}
			return missing;
		}
	}

	Port port(const PortGame& old_game, const PortGame& new_game, std::span<const CallSiteRow> rows)
	{
		Port result;
		const auto* const row = FindCallSites(rows, old_game.version, old_game.platform);
		// port_sites does not run on this path, so the versions and platforms it would set are set
		// here.
		if (!row) {
			result.from = old_game.version;
			result.to = new_game.version;
			result.from_platform = old_game.platform;
			result.platform = new_game.platform;
			result.exit_code = 1;
			result.verdict = fmt::format("no row for {} in kCallSites; its rows: {}",
			    row_name(old_game.version, old_game.platform), row_list(rows));
			return result;
		}
		const auto missing = port_sites(result, old_game, new_game, row->sites);
		const auto target = row_name(new_game.version, new_game.platform);
		if (missing) {
			result.exit_code = 1;
			result.verdict = fmt::format("no row for {}: {} of the seven sites {} no new offset", target, missing,
			    missing == 1 ? "has" : "have");
			return result;
		}
		// Starts as a copy of the old row, so the ids and their order stay and only offsets and
		// callees are replaced.
		CallSiteRow ported { new_game.version, new_game.platform, row->sites };
		for (std::size_t i = 0; i < ported.sites.size(); ++i) {
			// Both values are present: nothing is missing, and find_site sets the callee before
			// the offset. result.sites runs in the order of the row's sites, so one index serves
			// both.
			ported.sites[i] = { ported.sites[i].id, *result.sites[i].offset, *result.sites[i].callee };
		}
		result.row = ported;
		result.exit_code = 0;
		result.verdict =
		    fmt::format("found all seven sites from {} in {}: add its row to kCallSites in Plugin/shared/call_sites.h",
		        row_name(row->game, row->platform), target);
		return result;
	}

	// Leaves result.row empty even on success, so a caller that writes rows has nothing to write
	// for a listed port.
	Port port_listed(const PortGame& old_game, const PortGame& new_game, std::span<const CallSite> sites)
	{
		Port result;
		const auto missing = port_sites(result, old_game, new_game, sites);
		const auto from = row_name(old_game.version, old_game.platform);
		const auto to = row_name(new_game.version, new_game.platform);
		if (missing) {
			result.exit_code = 1;
			result.verdict = fmt::format("{} of the {} listed sites of {} {} no new offset in {}", missing,
			    sites.size(), from, missing == 1 ? "has" : "have", to);
			return result;
		}
		result.exit_code = 0;
		result.verdict = fmt::format("found all {} listed sites of {} in {}", sites.size(), from, to);
		return result;
	}
}
