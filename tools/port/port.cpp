#include "tools/port/port.h"

#include "tools/port/call_block.h"
#include "tools/port/function_code.h"
#include "tools/port/game_code.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace port
{
	namespace
	{
		// A game's side of the port, named in reasons as the old or the new.
		class Side : public GameCode
		{
		public:
			Side(const PortGame& game, std::string_view library) : GameCode(game.image, game.table), library_(library)
			{
			}

			[[nodiscard]] std::string_view library() const noexcept { return library_; }

		private:
			std::string_view library_;
		};

		// Where the paths and a straight sweep do not see the same calls to the callee, no count of
		// them can be trusted.
		std::optional<std::string> sweep_disagrees(const FunctionCode& code, std::uint64_t target, std::uint64_t callee)
		{
			const auto reached = calls_to(code, target);
			for (const auto& call : code.swept) {
				if (call.target == target &&
				    std::ranges::none_of(reached, [&](const Instruction* other) { return other->rva == call.rva; })) {
					return fmt::format(
					    "a call to callee {} at rva 0x{:08X} is reached only by a straight sweep", callee, call.rva);
				}
			}
			for (const auto* call : reached) {
				if (std::ranges::none_of(code.swept,
				        [&](const SweptCall& other) { return other.rva == call->rva && other.target == target; })) {
					return fmt::format("a straight sweep does not see the call to callee {} at rva 0x{:08X} that the "
					                   "function's paths reach",
					    callee, call->rva);
				}
			}
			return std::nullopt;
		}

		// Calls that only their order tells apart are not told apart once the order changes.
		std::string order_alone(const SitePort& site, const LikeBlock& twin)
		{
			return fmt::format("call {} of {} to callee {} has a block like that of call {} (rva 0x{:08X}), so only "
			                   "their order tells them apart",
			    site.call, site.calls, *site.callee, twin.number, twin.rva);
		}

		bool inside(const std::vector<Instruction>& code, std::uint64_t rva)
		{
			return std::ranges::any_of(
			    code, [&](const Instruction& instruction) { return rva - instruction.rva < instruction.length; });
		}

		std::string unreached(const FunctionCode& code, std::uint64_t rva)
		{
			if (inside(code.reached, rva)) {
				return "the old site is not on an instruction boundary";
			}
			if (std::ranges::any_of(code.swept, [&](const SweptCall& call) { return call.rva == rva; })) {
				return "the old site is reached only by a straight sweep";
			}
			if (std::ranges::any_of(
			        code.parts, [&](const CodeRange& part) { return rva - part.begin < part.end - part.begin; })) {
				return "no path in its function reaches the old site";
			}
			return "the old site is not in its function's parts";
		}

		// The site's call in its function's code.
		struct Call
		{
			const FunctionCode& code;
			std::size_t at;  // among the reached instructions

			[[nodiscard]] const Instruction& call() const { return code.reached[at]; }
		};

		// In the old game: the site's call, its callee's one id, and which of the function's calls to
		// it it is; or the reason in the site.
		std::optional<Call> locate(SitePort& site, const Side& old_side)
		{
			const auto id = site.old_site.id;
			const auto start = old_side.offset_of(id);
			if (!start) {
				site.reason = fmt::format("id {} is not in the {} library", id, old_side.library());
				return std::nullopt;
			}
			const auto& code = old_side.code_of(*start);
			if (!code) {
				site.reason = "in the old game, " + code.error().message;
				return std::nullopt;
			}
			const auto rva = *start + site.old_site.offset;
			const auto at = std::ranges::find(code->reached, rva, &Instruction::rva);
			if (at == code->reached.end()) {
				site.reason = unreached(*code, rva);
				return std::nullopt;
			}
			if (!at->call_target) {
				site.reason = "the old site holds no relative call";
				return std::nullopt;
			}
			const auto target = *at->call_target;
			const auto callee_ids = old_side.ids_at(target);
			if (callee_ids.size() != 1) {
				site.reason = callee_ids.empty()
				                  ? fmt::format("the callee at rva 0x{:08X} has no id in the old library", target)
				                  : fmt::format("the callee at rva 0x{:08X} has {} ids in the old library ({})", target,
				                        callee_ids.size(), fmt::join(callee_ids, ", "));
				return std::nullopt;
			}
			site.callee = callee_ids.front();
			if (const auto disagreement = sweep_disagrees(*code, target, *site.callee)) {
				site.reason = "in the old game, " + *disagreement;
				return std::nullopt;
			}
			const auto calls = calls_to(*code, target);
			site.calls = static_cast<int>(calls.size());
			site.call = static_cast<int>(std::ranges::find(calls, &*at) - calls.begin()) + 1;
			const auto index = static_cast<std::size_t>(at - code->reached.begin());
			return Call { *code, index };
		}

		// In the new game: the same call's offset, the same one of the calls to the located callee, in
		// a block like the old one's; or the reason there is none.
		Result<std::uint64_t> find(const SitePort& site, const Call& old, const Side& old_side, const Side& new_side)
		{
			const auto id = site.old_site.id;
			const auto start = new_side.offset_of(id);
			if (!start) {
				return fail(fmt::format("id {} is gone from the new library", id));
			}
			const auto callee = new_side.offset_of(*site.callee);
			if (!callee) {
				return fail(fmt::format("the callee's id {} is gone from the new library", *site.callee));
			}
			const auto& code = new_side.code_of(*start);
			if (!code) {
				return fail("in the new game, " + code.error().message);
			}
			if (const auto disagreement = sweep_disagrees(*code, *callee, *site.callee)) {
				return fail(*disagreement);
			}
			const auto calls = calls_to(*code, *callee);
			if (calls.empty()) {
				return fail(fmt::format("no call to callee {} is left", *site.callee));
			}
			if (calls.size() != static_cast<std::size_t>(site.calls)) {
				return fail(
				    fmt::format("the calls to callee {} went from {} to {}", *site.callee, site.calls, calls.size()));
			}
			const auto& found = *calls[static_cast<std::size_t>(site.call - 1)];
			const Names old_names = [&](std::uint64_t rva) { return old_side.named(rva); };
			const Names new_names = [&](std::uint64_t rva) { return new_side.named(rva); };
			const auto old_block = call_block(old.code, old.call(), old_names);
			const auto new_block = call_block(*code, found, new_names);
			if (const auto differs = block_difference(old_block, new_block)) {
				return fail(*differs);
			}
			if (const auto twin =
			        like_block(old.code, calls_to(old.code, *old.call().call_target), old_block, old_names)) {
				return fail(fmt::format("in the old game, {}", order_alone(site, *twin)));
			}
			if (const auto twin = like_block(*code, calls, new_block, new_names)) {
				return fail(order_alone(site, *twin));
			}
			if (found.rva < *start) {
				return fail(fmt::format("the new site (rva 0x{:08X}) lies before the function's start", found.rva));
			}
			if (!found.plain_call) {
				return fail(fmt::format("the new call at rva 0x{:08X} is not a plain E8 call", found.rva));
			}
			return found.rva - *start;
		}

		// The function of the site's id in the new game, and each call in its parts.
		std::optional<NewFunction> listed_function(const SitePort& site, const Side& new_side)
		{
			const auto start = new_side.offset_of(site.old_site.id);
			if (!start) {
				return std::nullopt;
			}
			NewFunction function { *start, {}, {} };
			const auto& code = new_side.code_of(*start);
			if (!code) {
				return function;
			}
			function.parts = code->parts;
			const auto callee = site.callee ? new_side.offset_of(*site.callee) : std::nullopt;
			const auto listed = [&](std::uint64_t rva, std::uint64_t target, bool reached) {
				function.calls.push_back({ rva, target, new_side.ids_at(target), target == callee, reached });
			};
			for (const auto& instruction : code->reached) {
				if (instruction.call_target) {
					listed(instruction.rva, *instruction.call_target, true);
				}
			}
			for (const auto& call : code->swept) {
				if (std::ranges::none_of(code->reached, [&](const Instruction& i) { return i.rva == call.rva; })) {
					listed(call.rva, call.target, false);
				}
			}
			std::ranges::sort(function.calls, {}, &ListedCall::rva);
			return function;
		}

		// The games' facts, and each site found again; the count of those with no new offset.
		std::size_t port_sites(
		    Port& result, const PortGame& old_game, const PortGame& new_game, std::span<const CallSite> sites)
		{
			const Side old_side { old_game, "old" };
			const Side new_side { new_game, "new" };
			std::size_t missing = 0;
			for (std::size_t i = 0; i < sites.size(); ++i) {
				auto& site = result.sites.emplace_back();
				site.number = static_cast<int>(i + 1);
				site.old_site = sites[i];
				if (const auto old = locate(site, old_side)) {
					auto offset = find(site, *old, old_side, new_side);
					if (offset) {
						site.offset = *offset;
					} else {
						site.reason = std::move(offset).error().message;
					}
				}
				if (!site.offset || site.calls > 1) {
					site.new_function = listed_function(site, new_side);
				}
				if (!site.offset) {
					site.call = site.calls = 0;
					++missing;
				}
			}
			return missing;
		}

		// A port between the two games, before any site is looked for.
		Port between(const PortGame& old_game, const PortGame& new_game)
		{
			Port result;
			result.from = old_game.version;
			result.to = new_game.version;
			result.from_platform = old_game.platform;
			result.platform = new_game.platform;
			return result;
		}
	}

	Port port(const PortGame& old_game, const PortGame& new_game, std::span<const CallSiteRow> rows)
	{
		auto result = between(old_game, new_game);
		const auto* const row = FindCallSites(rows, old_game.version, old_game.platform);
		if (!row) {
			result.outcome = Outcome::no_row;
			for (const auto& other : rows) {
				result.rows.push_back({ other.game, other.platform });
			}
			return result;
		}
		if (port_sites(result, old_game, new_game, row->sites)) {
			result.outcome = Outcome::incomplete;
			return result;
		}
		CallSiteRow ported { new_game.version, new_game.platform, row->sites };
		for (std::size_t i = 0; i < ported.sites.size(); ++i) {
			ported.sites[i] = { ported.sites[i].id, *result.sites[i].offset, *result.sites[i].callee };
		}
		result.outcome = Outcome::found;
		result.row = ported;
		result.from_row = RowGame { row->game, row->platform };
		return result;
	}

	Port port_listed(const PortGame& old_game, const PortGame& new_game, std::span<const CallSite> sites)
	{
		auto result = between(old_game, new_game);
		result.listed = true;
		result.outcome = port_sites(result, old_game, new_game, sites) ? Outcome::incomplete : Outcome::found;
		return result;
	}
}
