#pragma once
// The seven calls Vantrel rewrites, one row for each game version and platform it
// is ported to: each call an offset into a game function named by its
// address-library id, and the id of the function it calls. One table for all who
// need it: the plugin, the inspector, the porter and the stand-in game.
#include "Plugin/game_version.h"
#include "REL/platform.h"
#include "REL/version.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The seven calls, in a row's order, named for the path the game builds there.
enum class Site : std::size_t
{
	// Paths the game's function builds under the folder it is handed, which the
	// patch hands the install folder.
	under_root_1,
	under_root_2,
	under_root_3,
	under_root_4,
	motd_media_1,  // the install folder's Data\Textures\MOTD_Media\ folder
	motd_media_2,
	game_root,  // the install folder itself
};

constexpr std::size_t Index(Site site)
{
	return static_cast<std::size_t>(site);
}

inline constexpr std::size_t kSiteCount = Index(Site::game_root) + 1;
static_assert(kSiteCount == 7, "the texts say seven sites");

struct CallSite
{
	std::uint64_t id;
	std::uint64_t offset;
	std::uint64_t callee;  // the id of the function the call leads to; 0 where the row does not know it
};

using CallSites = std::array<CallSite, kSiteCount>;

struct CallSiteRow
{
	REL::Version game;
	std::optional<REL::database::Platform> platform;  // none: both platforms
	CallSites sites;
};

// The game version Vantrel is made for comes first. Its row came without the callees' ids.
inline constexpr CallSiteRow kCallSites[] = {
	{ { VANTREL_GAME_VERSION_PARTS }, std::nullopt,
	    { { { 130787, 130, 0 }, { 139670, 812, 0 }, { 139689, 679, 0 }, { 139722, 35, 0 }, { 134324, 569, 0 },
	        { 134326, 331, 0 }, { 211739, 370, 0 } } } },
};

inline constexpr const CallSiteRow& kMadeForRow = kCallSites[0];
inline constexpr REL::Version kMadeForGame = kMadeForRow.game;

// Rows to choose from, the made-for row first: never empty.
class CallSiteRows
{
public:
	template <std::size_t N>
	constexpr CallSiteRows(const CallSiteRow (&rows)[N]) : rows_(rows)
	{
		static_assert(N > 0, "no made-for row");
	}

	template <std::size_t N>
	constexpr CallSiteRows(const std::array<CallSiteRow, N>& rows) : rows_(rows)
	{
		static_assert(N > 0, "no made-for row");
	}

	constexpr const CallSiteRow& made_for() const { return rows_.front(); }
	constexpr std::span<const CallSiteRow> all() const { return rows_; }

private:
	std::span<const CallSiteRow> rows_;
};

// Whether the row is the one for that game on that platform, unless an earlier row is.
constexpr bool Serves(const CallSiteRow& row, const REL::Version& game, REL::database::Platform platform)
{
	return row.game == game && (!row.platform || *row.platform == platform);
}

// The row of those for that game, if there is one.
constexpr const CallSiteRow* FindCallSites(
    std::span<const CallSiteRow> rows, const REL::Version& game, REL::database::Platform platform)
{
	for (const auto& row : rows) {
		if (Serves(row, game, platform)) {
			return &row;
		}
	}
	return nullptr;
}

// Whether a row is never chosen, as the rows before it serve its game on every
// platform it serves: a platform's row after a row for both, or a row given twice.
constexpr bool HasShadowedRow(std::span<const CallSiteRow> rows)
{
	for (const auto& row : rows) {
		bool chosen = false;
		for (const auto platform : { REL::database::Platform::steam, REL::database::Platform::microsoft_store }) {
			chosen = chosen || (Serves(row, row.game, platform) && FindCallSites(rows, row.game, platform) == &row);
		}
		if (!chosen) {
			return true;
		}
	}
	return false;
}

static_assert(!HasShadowedRow(kCallSites),
    "a row of kCallSites is never chosen: the rows before it serve its game version on every platform it serves");
