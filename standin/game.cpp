/*
 * Plays the game's part: seven call sites build folder paths, and each call can be run and its
 * path judged as the game's own or the redirected one. init_paths must come first, since the paths
 * and the verdicts are built from the two folder strings it sets. At sites 1 to 4 the called
 * function leaves its arguments in a thread-local record, which the caller then compares with what
 * it passed. The hammer repeats the calls from several threads and adds up verdicts and pauses in
 * atomics. Other functions rewrite a site's call instruction, so that a run can start from a site
 * already changed.
 */
#include "standin/game.h"

#include "Plugin/shared/call_sites.h"
#include "standin/callee_ids.h"
#include "standin/poke_code.h"
#include "standin/transcript.h"

#include <shlobj.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
std::int64_t site_forward_1(char*, std::uint64_t, const char*, const char*, std::int64_t, std::int64_t);
std::int64_t site_forward_2(char*, std::uint64_t, const char*, const char*, std::int64_t, std::int64_t);
std::int64_t site_forward_3(char*, std::uint64_t, const char*, const char*, std::int64_t, std::int64_t);
std::int64_t site_forward_4(char*, std::uint64_t, const char*, const char*, std::int64_t, std::int64_t);
void site_fill_5(char*);
void site_fill_6(char*);
int site_fill_7(char*, std::uint64_t);
extern const unsigned char site_call_1[], site_call_2[], site_call_3[], site_call_4[], site_call_5[], site_call_6[],
    site_call_7[];
void callee_path_1();
void callee_path_2();
void callee_path_3();
void callee_path_4();
void callee_motd_media_path();
void callee_root_path();
}

namespace
{
	using ForwardSite = std::int64_t (*)(char*, std::uint64_t, const char*, const char*, std::int64_t, std::int64_t);
	const ForwardSite kForwardSites[4] = { site_forward_1, site_forward_2, site_forward_3, site_forward_4 };
	// What the real game builds at sites 3 and 4 is unknown: their folder names are neutral on purpose.
	const char* const kLeaves[4] = { "Data\\", "Photos\\", "Leaf3\\", "Leaf4\\" };
	// The fifth and sixth arguments travel on the stack in the Windows x64 calling convention, so
	// a detour that shifts the stack would misplace them. The values differ so that a swap shows
	// as well.
	constexpr std::int64_t kArg5 = 0x5151515151515151;
	constexpr std::int64_t kArg6 = 0x6161616161616161;

	// Both end in a backslash once filled, so a leaf can be appended directly. No lock guards
	// them: init_paths must be done before another thread calls a site.
	std::string my_games;
	std::string install;

	// What the last forwarding game function on this thread received.
	struct ForwardCall
	{
		char* a1;
		std::uint64_t a2;
		const char* a3;
		// The root's text is copied, while the other pointers are kept only to be compared by
		// identity.
		std::string a4;
		std::int64_t a5, a6;
		void* return_address;
	};
	// One record per thread, or hammer threads would overwrite each other's arguments between a
	// call and its check.
	thread_local ForwardCall last_call;

	std::int64_t expected_result(int n)
	{
		// Must stay the same formula as in game_path. The site number makes each result distinct:
		// 0x51 ^ 0x61 is 0x30, so site 3 expects 0x3030303030303033.
		return kArg5 ^ kArg6 ^ n;
	}

	std::int64_t game_path(int n, char* out, std::uint64_t size, const char* leaf, const char* root, std::int64_t a5,
	    std::int64_t a6, void* return_address)
	{
		last_call = { out, size, leaf, root, a5, a6, return_address };
		// The root goes in front although the leaf is the earlier parameter. A path longer than
		// the buffer is cut and still terminated.
		std::snprintf(out, size, "%s%s", root, leaf);
		return a5 ^ a6 ^ n;
	}

	std::string hex(std::uint64_t value)
	{
		return fmt::format("0x{:X}", value);
	}

	// Where the call at a site leads: the game itself, or a 14-byte jump stub and its destination.
	std::string describe_call(const unsigned char* call)
	{
		// The four bytes after the opcode are a signed distance from the next instruction, five
		// bytes on: a call at 0x1000 with displacement 0x20 leads to 0x1025. They need not be
		// aligned, hence the memcpy.
		std::int32_t displacement;
		std::memcpy(&displacement, call + 1, 4);
		const auto target = reinterpret_cast<const unsigned char*>(call + 5 + displacement);
		auto text = fmt::format("bytes={:02X} {:02X} {:02X} {:02X} {:02X} target={}", call[0], call[1], call[2],
		    call[3], call[4], hex(reinterpret_cast<std::uintptr_t>(target)));
		// An indirect jump whose zero displacement makes it read its address from the eight bytes
		// right after these six.
		static constexpr unsigned char kStubHead[6] = { 0xFF, 0x25, 0, 0, 0, 0 };
		if (std::memcmp(target, kStubHead, 6) == 0) {
			std::uint64_t destination;
			std::memcpy(&destination, target + 6, 8);
			// Stays null when the destination lies in no module, and the name is then empty. The
			// reference count is left alone, so there is nothing to release.
			HMODULE module = nullptr;
			GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
			    reinterpret_cast<LPCWSTR>(destination), &module);
			wchar_t name[MAX_PATH];
			// A path cut at MAX_PATH has no terminator.
			const std::wstring_view path { name, module ? GetModuleFileNameW(module, name, MAX_PATH) : 0 };
			// Without a backslash the search gives npos, and npos + 1 wraps to 0, which keeps the
			// whole text.
			const auto file = path.substr(path.find_last_of(L'\\') + 1);
			text += fmt::format(" stub-destination={} module={}", hex(destination), transcript::utf8(file));
		}
		return text;
	}

	void exercise_forward(int n, const char* label)
	{
		char out[260] {};
		const auto call = game::site(n).call;
		const auto result = kForwardSites[n - 1](out, sizeof out, kLeaves[n - 1], my_games.c_str(), kArg5, kArg6);
		const auto& got = last_call;
		// The return address tells a jump from a call: a detour that jumps on leaves site+5 on the
		// stack, while one that makes its own call leaves an address inside itself.
		transcript::note("site {} {}: args123={} stack-args={} return={} result={} a4={} path={}", n, label,
		    got.a1 == out && got.a2 == sizeof out && got.a3 == kLeaves[n - 1] ? "unchanged" : "changed",
		    got.a5 == kArg5 && got.a6 == kArg6 ? "unchanged" : "changed",
		    got.return_address == call + 5 ? "site+5" : "elsewhere",
		    result == expected_result(n) ? "unchanged" : "changed", transcript::escape(got.a4),
		    transcript::escape(out));
	}

	// Whether a path is the game's own, below the My Games folder, or the redirected one.
	game::Outcome outcome_of(bool result_ok, const char* text, const std::string& tail)
	{
		// A bad result is wrong whatever the path says. With install "C:\Game\" and tail "Data\",
		// only exactly "C:\Game\Data\" counts as redirected.
		if (result_ok && text == my_games + tail) {
			return game::Outcome::original;
		}
		if (result_ok && text == install + tail) {
			return game::Outcome::redirected;
		}
		return game::Outcome::wrong;
	}

	std::atomic<bool> hammering { false };
	// These count calls, not rounds: one pass of hammer_once adds seven in total across the three.
	std::atomic<std::uint64_t> hammer_original { 0 }, hammer_redirected { 0 }, hammer_bad { 0 };
	std::vector<std::thread> hammer_threads;
	// Set once every hammer thread is made: threads spinning meanwhile would starve
	// the making thread (under Wine, making 512 took half a minute).
	HANDLE hammer_start = nullptr;

	void hammer_once()
	{
		for (int n = 1; n <= game::kSites; ++n) {
			switch (game::call_site(n)) {
			case game::Outcome::original: ++hammer_original; break;
			case game::Outcome::redirected: ++hammer_redirected; break;
			case game::Outcome::wrong: ++hammer_bad; break;
			}
		}
	}

	enum Phase
	{
		kBefore,
		kAcross,
		kAfter
	};
	std::atomic<int> hammer_phase { kBefore };
	// In performance counter ticks; note_hammer_pauses converts them to microseconds.
	std::atomic<std::int64_t> longest_before { 0 }, longest_across { 0 };

	std::int64_t now()
	{
		LARGE_INTEGER counter;
		QueryPerformanceCounter(&counter);
		return counter.QuadPart;
	}

	void keep_longest(std::atomic<std::int64_t>& longest, std::int64_t pause)
	{
		// A failed exchange reloads seen, so a longer pause from another thread ends the loop.
		// With 50 stored and a pause of 80, a thread that stores 90 first makes the test 80 > 90,
		// and 90 stays.
		for (auto seen = longest.load(); pause > seen && !longest.compare_exchange_weak(seen, pause);) {
		}
	}

	// A pause that touches message 0's delivery counts across it.
	void hammer_timed()
	{
		WaitForSingleObject(hammer_start, INFINITE);
		// Read after the wait, so the time spent waiting for the start is not taken for a pause.
		auto last = now();
		auto last_phase = hammer_phase.load();
		while (hammering) {
			hammer_once();
			const auto at = now();
			const auto phase = hammer_phase.load();
			// The phase at both ends of the interval decides. Before to before counts as before;
			// before to across, across to after, and before straight to after count as across. An
			// interval that began in kAfter is dropped.
			if (last_phase != kAfter) {
				keep_longest(phase == kBefore ? longest_before : longest_across, at - last);
			}
			last = at;
			last_phase = phase;
		}
	}

	// Points the site's call at the target; no thread calls the sites meanwhile.
	void point_call(int number, const void* target)
	{
		const auto call = const_cast<unsigned char*>(game::site(number).call);
		// The distance must fit in 32 signed bits, so the target has to lie within about 2 GiB.
		// From a call at 0x5000 to 0x4000 it is 0x4000 - 0x5005 = -0x1005.
		const auto displacement = static_cast<std::int32_t>(
		    reinterpret_cast<std::intptr_t>(target) - reinterpret_cast<std::intptr_t>(call + 5));
		unsigned char bytes[sizeof displacement];
		std::memcpy(bytes, &displacement, sizeof displacement);
		// Only the displacement is written; the opcode in front of it must still be that of a
		// relative call.
		poke_code(call + 1, bytes);
	}

	// Waits, for at most ten seconds, until the counter has moved past a value.
	void wait_past(const std::atomic<std::uint64_t>& counter, std::uint64_t value)
	{
		// Running out of time is not reported: the caller goes on, and the counts in the
		// transcript show what was reached.
		for (int i = 0; i < 10000 && counter.load() <= value; ++i) {
			Sleep(1);
		}
	}
}

extern "C" {
// The return address is taken in the function the site reaches. Taken in game_path, it could be an
// address inside this wrapper.
#define GAME_PATH(n)                                                                                                   \
	std::int64_t game_path_##n(                                                                                        \
	    char* out, std::uint64_t size, const char* leaf, const char* root, std::int64_t a5, std::int64_t a6)           \
	{                                                                                                                  \
		return game_path(n, out, size, leaf, root, a5, a6, __builtin_return_address(0));                               \
	}
GAME_PATH(1)
GAME_PATH(2)
GAME_PATH(3)
GAME_PATH(4)
#undef GAME_PATH

void game_motd_media_path(char* buffer)
{
	// No size is passed in, so the caller's buffer must hold 260 bytes, as those in exercise_sites
	// and call_site do.
	std::snprintf(buffer, 260, "%sData\\Textures\\MOTD_Media\\", my_games.c_str());
}

int game_root_path(char* buffer, std::uint64_t size)
{
	// The zero returned below is the success value that call_site expects from site 7.
	std::snprintf(buffer, size, "%s", my_games.c_str());
	return 0;
}
}

namespace game
{
	// Takes 1 to kSites without a range check. The table is built once, on the first call, and the
	// language makes that safe for threads arriving together; the references stay good until exit.
	const Site& site(int number)
	{
		// The ids are the plugin's, as in every game version; the offsets are where
		// this game's code has its calls, which the hooks tests check against the
		// made-for row.
		static const auto sites = [] {
			// The order ties everything together: entry n - 1 is site n, and takes its id from the
			// same index of kMadeForRow.
			const std::pair<const void*, const unsigned char*> functions[kSites] = {
				{ reinterpret_cast<const void*>(site_forward_1), site_call_1 },
				{ reinterpret_cast<const void*>(site_forward_2), site_call_2 },
				{ reinterpret_cast<const void*>(site_forward_3), site_call_3 },
				{ reinterpret_cast<const void*>(site_forward_4), site_call_4 },
				{ reinterpret_cast<const void*>(site_fill_5), site_call_5 },
				{ reinterpret_cast<const void*>(site_fill_6), site_call_6 },
				{ reinterpret_cast<const void*>(site_fill_7), site_call_7 },
			};
			std::array<Site, kSites> sites;
			for (int n = 1; n <= kSites; ++n) {
				const auto [start, call] = functions[n - 1];
				sites[n - 1] = { n, kMadeForRow.sites[n - 1].id,
					static_cast<std::uint64_t>(call - static_cast<const unsigned char*>(start)), start, call };
			}
			return sites;
		}();
		return sites[number - 1];
	}

	std::span<const Callee> callees()
	{
		// Index 5 is not listed, so six entries serve the seven sites and no function appears
		// twice. The array is static because the returned span only points at it.
		static const Callee callees[] = {
			{ kCalleeIds[0], reinterpret_cast<const void*>(callee_path_1) },
			{ kCalleeIds[1], reinterpret_cast<const void*>(callee_path_2) },
			{ kCalleeIds[2], reinterpret_cast<const void*>(callee_path_3) },
			{ kCalleeIds[3], reinterpret_cast<const void*>(callee_path_4) },
			{ kCalleeIds[4], reinterpret_cast<const void*>(callee_motd_media_path) },
			{ kCalleeIds[6], reinterpret_cast<const void*>(callee_root_path) },
		};
		return callees;
	}

	void init_paths()
	{
		PWSTR documents = nullptr;
		if (SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents) == S_OK) {
			char narrow[MAX_PATH] {};
			// The game's paths are char strings, so the folder is converted to the ANSI code page.
			// The length -1 makes the terminator part of the conversion.
			WideCharToMultiByte(CP_ACP, 0, documents, -1, narrow, MAX_PATH, nullptr, nullptr);
			my_games = std::string { narrow } + "\\My Games\\Starfield\\";
		}
		// The shell's buffer has to be freed whether the lookup worked or not; null is accepted.
		CoTaskMemFree(documents);
		char directory[MAX_PATH] {};
		// Fixed at the moment of the call: a later change of the current directory does not move
		// the install folder.
		GetCurrentDirectoryA(MAX_PATH, directory);
		install = std::string { directory } + "\\";
	}

	const std::string& my_games_root()
	{
		return my_games;
	}

	const std::string& install_root()
	{
		return install;
	}

	void note_site_calls(const char* label)
	{
		for (int n = 1; n <= kSites; ++n) {
			transcript::note("site {} {} call: {}", n, label, describe_call(site(n).call));
		}
	}

	void exercise_sites(const char* label, std::uint64_t site7_size)
	{
		note_site_calls(label);
		for (int n = 1; n <= 4; ++n) {
			exercise_forward(n, label);
		}
		for (const auto fill : { site_fill_5, site_fill_6 }) {
			char buffer[260];
			// Leftover '#' bytes show a buffer the call did not write to, and strnlen below keeps
			// the read inside it if no terminator was written.
			std::memset(buffer, '#', sizeof buffer);
			fill(buffer);
			transcript::note("site {} {}: path={}", fill == site_fill_5 ? 5 : 6, label,
			    transcript::escape({ buffer, strnlen(buffer, sizeof buffer) }));
		}
		// Guard bytes after the size the game passes show any write past it.
		std::vector<char> buffer(site7_size + 64, '#');
		const int result = site_fill_7(buffer.data(), site7_size);
		// With a size of 260, index 260 is the first byte a continuous write one byte too long
		// would hit.
		const bool overrun = buffer[site7_size] != '#';
		transcript::note("site 7 {}: result={} overrun={} path={}", label, result, overrun ? "yes" : "no",
		    transcript::escape({ buffer.data(), strnlen(buffer.data(), site7_size) }));
	}

	Outcome call_site(int n)
	{
		char out[260] {};
		if (n <= 4) {
			const auto result = kForwardSites[n - 1](out, sizeof out, kLeaves[n - 1], my_games.c_str(), kArg5, kArg6);
			const auto& got = last_call;
			// A redirected path alone is not enough at sites 1 to 4: the game's function must also
			// have seen the same arguments and return to the site.
			const bool as_the_game_called = got.a1 == out && got.a2 == sizeof out && got.a3 == kLeaves[n - 1] &&
			                                got.a5 == kArg5 && got.a6 == kArg6 &&
			                                got.return_address == site(n).call + 5;
			return outcome_of(result == expected_result(n) && as_the_game_called, out, kLeaves[n - 1]);
		}
		if (n == 7) {
			// Site 7 yields the root folder itself, so nothing follows it.
			return outcome_of(site_fill_7(out, sizeof out) == 0, out, "");
		}
		(n == 5 ? site_fill_5 : site_fill_6)(out);
		// Sites 5 and 6 return nothing, so the text alone decides.
		return outcome_of(true, out, "Data\\Textures\\MOTD_Media\\");
	}

	void break_site(int number)
	{
		static constexpr unsigned char kNop[] = { 0x90 };
		// Replaces the opcode only. The displacement bytes stay and would run as instructions.
		poke_code(const_cast<unsigned char*>(site(number).call), kNop);
		transcript::note("site {} broken: first byte 0x90", number);
	}

	void hook_site(int number, unsigned char* stub)
	{
		const auto call = site(number).call;
		std::int32_t displacement;
		// The old target must be read before point_call overwrites it.
		std::memcpy(&displacement, call + 1, 4);
		const auto target = reinterpret_cast<std::uintptr_t>(call + 5 + displacement);
		// jmp [rip+0], then the target.
		unsigned char jump[14] = { 0xFF, 0x25, 0, 0, 0, 0 };
		std::memcpy(jump + 6, &target, sizeof target);
		// The stub is complete before the call leads to it. It needs 14 bytes of executable memory
		// within reach of a relative call.
		poke_code(stub, jump);
		point_call(number, stub);
		transcript::note(
		    "site {} hooked: call 0x{:X} -> 0x{:X}", number, reinterpret_cast<std::uintptr_t>(stub), target);
	}

	void retarget_site(int number)
	{
		// If called, the site would enter its own function again.
		point_call(number, site(number).function);
		transcript::note(
		    "site {} retargeted: call 0x{:X}", number, reinterpret_cast<std::uintptr_t>(site(number).function));
	}

	void start_hammer(int threads)
	{
		hammering = true;
		// Manual reset, so one SetEvent releases every waiting thread.
		hammer_start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
		for (int i = 0; i < threads; ++i) {
			hammer_threads.emplace_back(hammer_timed);
		}
		SetEvent(hammer_start);
		// The threads are running through the unpatched sites before the patch starts.
		wait_past(hammer_original, 0);
	}

	void hammer_across(bool across)
	{
		// The phase moves on to kAcross or kAfter and does not return to kBefore.
		hammer_phase = across ? kAcross : kAfter;
	}

	void note_hammer_pauses()
	{
		LARGE_INTEGER frequency;
		QueryPerformanceFrequency(&frequency);
		// Multiplying first keeps fractions of a second: 250 ticks at 10 MHz give 25 us, while
		// dividing first would give 0.
		transcript::note("hammer pauses: before={} us across={} us", longest_before * 1'000'000 / frequency.QuadPart,
		    longest_across * 1'000'000 / frequency.QuadPart);
	}

	void stop_hammer()
	{
		// Lets a redirected call be counted before the threads are told to stop. If no site is
		// redirected, this takes the full wait.
		wait_past(hammer_redirected, 0);
		hammering = false;
		for (auto& thread : hammer_threads) {
			thread.join();
		}
		// The totals are final here, since every thread has been joined.
		transcript::note("hammer: original={} redirected={} bad={}", hammer_original.load(), hammer_redirected.load(),
		    hammer_bad.load());
	}
}
