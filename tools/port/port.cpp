#include "tools/port/port.h"

#include "tools/port/call_block.h"
#include "tools/port/function_code.h"
#include "tools/port/game_code.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace inspect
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

		// The old site's call, its callee's one id, and which of the function's calls to it it is; or
		// the reason in the site.
		std::optional<Call> old_call(SitePort& site, const Side& old_side)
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

		// The same call in the new game: the same one of the calls to the callee, in a block like the
		// old one's.
		void new_call(SitePort& site, const Call& old, const Side& old_side, const Side& new_side)
		{
			const auto id = site.old_site.id;
			const auto start = new_side.offset_of(id);
			if (!start) {
				site.reason = fmt::format("id {} is gone from the new library", id);
				return;
			}
			const auto callee = new_side.offset_of(*site.callee);
			if (!callee) {
				site.reason = fmt::format("the callee's id {} is gone from the new library", *site.callee);
				return;
			}
			const auto& code = new_side.code_of(*start);
			if (!code) {
				site.reason = "in the new game, " + code.error().message;
				return;
			}
			if (const auto disagreement = sweep_disagrees(*code, *callee, *site.callee)) {
				site.reason = *disagreement;
				return;
			}
			const auto calls = calls_to(*code, *callee);
			if (calls.empty()) {
				site.reason = fmt::format("no call to callee {} is left", *site.callee);
				return;
			}
			if (calls.size() != static_cast<std::size_t>(site.calls)) {
				site.reason =
				    fmt::format("the calls to callee {} went from {} to {}", *site.callee, site.calls, calls.size());
				return;
			}
			const auto& found = *calls[static_cast<std::size_t>(site.call - 1)];
			const Names old_names = [&](std::uint64_t rva) { return old_side.named(rva); };
			const Names new_names = [&](std::uint64_t rva) { return new_side.named(rva); };
			const auto old_block = call_block(old.code, old.call(), old_names);
			const auto new_block = call_block(*code, found, new_names);
			if (const auto differs = block_difference(old_block, new_block)) {
				site.reason = *differs;
				return;
			}
			if (const auto twin =
			        like_block(old.code, calls_to(old.code, *old.call().call_target), old_block, old_names)) {
				site.reason = fmt::format("in the old game, {}", order_alone(site, *twin));
				return;
			}
			if (const auto twin = like_block(*code, calls, new_block, new_names)) {
				site.reason = order_alone(site, *twin);
				return;
			}
			if (found.rva < *start) {
				site.reason = fmt::format("the new site (rva 0x{:08X}) lies before the function's start", found.rva);
				return;
			}
			if (!found.plain_call) {
				site.reason = fmt::format("the new call at rva 0x{:08X} is not a plain E8 call", found.rva);
				return;
			}
			site.offset = found.rva - *start;
		}

		void find_site(SitePort& site, const Side& old_side, const Side& new_side)
		{
			if (const auto old = old_call(site, old_side)) {
				new_call(site, *old, old_side, new_side);
			}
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

		// Each site found again; the count of those with no new offset.
		std::size_t port_sites(
		    Port& result, const PortGame& old_game, const PortGame& new_game, std::span<const CallSite> sites)
		{
			result.from = old_game.version;
			result.to = new_game.version;
			result.from_platform = old_game.platform;
			result.platform = new_game.platform;
			const Side old_side { old_game, "old" };
			const Side new_side { new_game, "new" };
			std::size_t missing = 0;
			for (std::size_t i = 0; i < sites.size(); ++i) {
				auto& site = result.sites.emplace_back();
				site.number = static_cast<int>(i + 1);
				site.old_site = sites[i];
				find_site(site, old_side, new_side);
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

		std::string row_list(std::span<const CallSiteRow> rows)
		{
			std::vector<std::string> names;
			for (const auto& row : rows) {
				names.push_back(row_name(row.game, row.platform));
			}
			return fmt::format("{}", fmt::join(names, ", "));
		}
	}

	std::string row_name(const REL::Version& game, const std::optional<REL::database::Platform>& platform)
	{
		return fmt::format(
		    "{} ({})", game.string("."), platform ? REL::database::platform_name(*platform) : "both platforms");
	}

	Port port(const PortGame& old_game, const PortGame& new_game, std::span<const CallSiteRow> rows)
	{
		Port result;
		const auto* const row = FindCallSites(rows, old_game.version, old_game.platform);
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
		CallSiteRow ported { new_game.version, new_game.platform, row->sites };
		for (std::size_t i = 0; i < ported.sites.size(); ++i) {
			ported.sites[i] = { ported.sites[i].id, *result.sites[i].offset, *result.sites[i].callee };
		}
		result.row = ported;
		result.from_row = row_name(row->game, row->platform);
		result.exit_code = 0;
		result.verdict = found_row_verdict(result, "add its row to kCallSites in Plugin/shared/call_sites.h");
		return result;
	}

	std::string found_row_verdict(const Port& port, std::string_view fate)
	{
		return fmt::format(
		    "found all seven sites from {} in {}: {}", port.from_row, row_name(port.to, port.platform), fate);
	}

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
