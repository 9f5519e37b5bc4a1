#pragma once
// The game side of the stand-in: its seven call sites and the functions they call.
#include <cstdint>
#include <span>
#include <string>

namespace game
{
	struct Site
	{
		int number;
		std::uint64_t id;
		std::uint64_t offset;  // from the start of the function the id names
		const void* function;
		const unsigned char* call;
	};

	inline constexpr int kSites = 7;
	const Site& site(int number);

	// A function a site calls, with an id of its own in the address library.
	struct Callee
	{
		std::uint64_t id;
		const void* function;
	};
	std::span<const Callee> callees();

	// The folders the game builds paths from before and after the patches.
	void init_paths();
	const std::string& my_games_root();
	const std::string& install_root();

	// Writes where each site's call leads now: "site N <label> call: ...".
	void note_site_calls(const char* label);

	// Calls every site once and writes what happened to the transcript.
	void exercise_sites(const char* label, std::uint64_t site7_size);

	enum class Outcome
	{
		original,    // the game's own path
		redirected,  // the install folder's, and at sites 1 to 4 through the game's function, with the game's
		             // arguments, back at the call's return address
		wrong
	};
	// Calls the site once, as the game does.
	Outcome call_site(int number);

	// Makes a site hold something other than a relative call (it is not called afterwards).
	void break_site(int number);
	// As another plugin that patched first: the site's call leads to a 14-byte
	// jump, written to the stub's memory, to where the call led.
	void hook_site(int number, unsigned char* stub);
	// The site's call leads to another function of the game: its own function's start
	// (it is not called afterwards).
	void retarget_site(int number);

	// Calls the sites from several threads, from before the patch until after
	// it; the transcript counts calls that got the game's own result, the
	// redirected one, or neither.
	void start_hammer(int threads);
	void stop_hammer();
	// Each hammer thread times its longest pause between two rounds over the sites,
	// before message 0 and across it: "hammer pauses: before=N us across=N us".
	void hammer_across(bool across);
	void note_hammer_pauses();
}
