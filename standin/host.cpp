/*
 * Hands a plugin the interface records it expects from its host and carries out what it asks
 * through them. make_load_interface builds a set of records and makes it current; the plugin calls
 * back through their function pointers to query records, learn its handle, register a listener and
 * take pool memory. deliver later calls the listeners registered for "SFSE". The pool must exist
 * before memory is taken from it, and a set before the first callback. Nothing here locks, so
 * calls are expected one at a time.
 */
#include "standin/host.h"

#include "standin/game_version.h"
#include "standin/transcript.h"
#include "support/game_paths.h"

#include <fmt/format.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <deque>

namespace host
{
	namespace
	{
		using Listener = void (*)(void* message);

		// The plugin reads this by offset, so the order and width of the fields are fixed. Four
		// 32-bit fields put the first pointer at 0x10.
		struct LoadInterfaceRecord
		{
			std::uint32_t sfseVersion;                  // 0x00
			std::uint32_t runtimeVersion;               // 0x04
			std::uint32_t interfaceVersion;             // 0x08
			std::uint32_t isEditor;                     // 0x0C
			void* (*QueryInterface)(std::uint32_t id);  // 0x10
			std::uint32_t (*GetPluginHandle)();         // 0x18
		};
		static_assert(offsetof(LoadInterfaceRecord, QueryInterface) == 0x10);
		static_assert(offsetof(LoadInterfaceRecord, GetPluginHandle) == 0x18);

		struct MessagingRecord
		{
			std::uint32_t version;                                                         // 0x00
			// The pointer's alignment leaves four bytes of padding after the version, hence 0x08.
			bool (*RegisterListener)(std::uint32_t handle, const char* sender, Listener);  // 0x08
			bool (*Dispatch)(std::uint32_t, std::uint32_t, void*, std::uint32_t, const char*);
		};
		static_assert(offsetof(MessagingRecord, RegisterListener) == 0x08);

		struct TrampolineRecord
		{
			std::uint32_t version;                                          // 0x00
			void* (*AllocateFromBranchPool)(std::uint32_t, std::uint64_t);  // 0x08
			void* (*AllocateFromLocalPool)(std::uint32_t, std::uint64_t);
		};
		static_assert(offsetof(TrampolineRecord, AllocateFromBranchPool) == 0x08);

		// For interfaces where only the version is filled in; the function pointers stay null.
		struct VersionOnlyRecord
		{
			std::uint32_t version;
			void* functions[4];
		};

		struct MessageRecord
		{
			const char* sender;  // 0x00
			std::uint32_t type;  // 0x08
			std::uint32_t dataLen;
			void* data;
		};
		static_assert(offsetof(MessageRecord, type) == 0x08);

		// One set of records per load interface; the plugin sees which set it kept.
		struct Records
		{
			Answers answers;
			std::uint32_t handle;
			LoadInterfaceRecord load {};
			MessagingRecord messaging {};
			TrampolineRecord trampoline {};
			VersionOnlyRecord menu {};
			VersionOnlyRecord task {};
		};
		// A plugin may keep pointers into an earlier set. Adding at the end of a deque does not
		// move its elements, as a growing vector would.
		std::deque<Records> sets;  // stable addresses
		const Records* current = nullptr;

		struct Registration
		{
			std::uint32_t handle;
			std::string sender;
			Listener listener;
		};
		std::vector<Registration> listeners;

		const Records& owner_of_handle(std::uint32_t handle)
		{
			// An unknown handle gets the first set's answers: with sets for 1 and 2, handle 7 is
			// treated as 1.
			const auto found = std::ranges::find(sets, handle, &Records::handle);
			return found != sets.end() ? *found : sets.front();
		}

		void* query(std::uint32_t id)
		{
			// The host cannot tell which plugin asks; the load interface last handed out answers.
			const auto& records = *current;
			// Stays null for an id listed as missing and for one outside 1 to 4.
			void* record = nullptr;
			if (std::ranges::find(records.answers.missing, id) == records.answers.missing.end()) {
				switch (id) {
				case 1: record = const_cast<MessagingRecord*>(&records.messaging); break;
				case 2: record = const_cast<TrampolineRecord*>(&records.trampoline); break;
				case 3: record = const_cast<VersionOnlyRecord*>(&records.menu); break;
				case 4: record = const_cast<VersionOnlyRecord*>(&records.task); break;
				}
			}
			transcript::note("query: handle={} id={} -> {}", records.handle, id, record ? "record" : "null");
			return record;
		}

		std::uint32_t plugin_handle()
		{
			transcript::note("handle: {}", current->handle);
			return current->handle;
		}

		bool register_listener(std::uint32_t handle, const char* sender, Listener listener)
		{
			// Goes by the handle passed in, not by the current set, so after a second preload each
			// handle still meets its own answers.
			const bool accepted = !owner_of_handle(handle).answers.refuse_listener;
			transcript::note("listener: handle={} sender={} -> {}", handle, sender ? sender : "(null)",
			    accepted ? "accepted" : "refused");
			if (accepted) {
				// Only accepted listeners are stored, so deliver passes over refused ones.
				listeners.push_back({ handle, sender, listener });
			}
			return accepted;
		}

		constexpr std::uint64_t kPoolSize = 0x10000;
		unsigned char* pool = nullptr;
		// Only grows: pool memory is never given back.
		std::uint64_t pool_used = 0;

		// Handed out front to back. A request it cannot serve fails the real host's
		// assertion, a ud2 in the asking plugin's call.
		void* allocate_from_branch_pool(std::uint32_t handle, std::uint64_t size)
		{
			// Comparing with what is left avoids pool_used + size, which could wrap for a huge
			// request. With 0xFFF0 used, 16 bytes remain: 14 fit, 17 do not.
			if (kPoolSize - pool_used < size) {
				transcript::note(
				    "pool: handle={} size={} -> no room ({} bytes left)", handle, size, kPoolSize - pool_used);
				__builtin_trap();
			}
			void* memory = pool + pool_used;
			// Sizes are not rounded up, so after a 14-byte request the next block starts 14 bytes
			// on.
			pool_used += size;
			transcript::note(
			    "pool: handle={} size={} -> 0x{:X}", handle, size, reinterpret_cast<std::uintptr_t>(memory));
			return memory;
		}

		std::uint32_t version_of(const Answers& answers, std::uint32_t id, std::uint32_t fallback)
		{
			const auto found = answers.versions.find(id);
			return found != answers.versions.end() ? found->second : fallback;
		}
	}

	bool create_branch_pool()
	{
		// An image at 0x140000000 gets its pool at 0x13FFF0000, near enough for relative calls
		// from the game's code. If that range is taken, VirtualAlloc fails instead of choosing
		// another.
		const auto below_image = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr)) - kPoolSize;
		pool = static_cast<unsigned char*>(VirtualAlloc(
		    reinterpret_cast<void*>(below_image), kPoolSize, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
		if (!pool) {
			transcript::note("pool block: cannot be made at 0x{:X} (error {})", below_image, GetLastError());
			return false;
		}
		transcript::note("pool block: 0x{:X} size={}", below_image, kPoolSize);
		return true;
	}

	void fill_branch_pool(std::uint64_t left)
	{
		// Counts from an untouched pool: leaving 100 bytes takes 65436, so nothing may have been
		// taken before.
		take_from_branch_pool(kPoolSize - left);
	}

	unsigned char* take_from_branch_pool(std::uint64_t size)
	{
		return static_cast<unsigned char*>(allocate_from_branch_pool(0, size));
	}

	const void* make_load_interface(const Answers& answers, std::uint32_t handle)
	{
		auto& records = sets.emplace_back();
		records.answers = answers;
		records.handle = handle;
		records.load = { 0x00010000, 0x010A01F0, 1, 0, &query, &plugin_handle };
		// Dispatch is handed out as null, as is the local pool function in the next record; a
		// plugin can only use the other one.
		records.messaging = { version_of(answers, 1, 1), &register_listener, nullptr };
		records.trampoline = { version_of(answers, 2, 1), &allocate_from_branch_pool, nullptr };
		records.menu = { version_of(answers, 3, 2), {} };
		records.task = { version_of(answers, 4, 1), {} };
		// From here query and plugin_handle answer from this set, even for a plugin still holding
		// an older load interface.
		current = &records;
		return &records.load;
	}

	void deliver(std::uint32_t type)
	{
		// Lives on this stack frame, so a listener may use it only during the call.
		MessageRecord message { "SFSE", type, 0, nullptr };
		for (const auto& registration : listeners) {
			// Listeners for other senders are accepted at registration but get nothing here.
			if (registration.sender == "SFSE") {
				transcript::note("message: type={} to handle={}", type, registration.handle);
				registration.listener(&message);
			}
		}
	}

	std::optional<std::string> missing_address_library(
	    const SFSE::PluginVersionData& record, const std::filesystem::path& install_folder)
	{
		if (!(record.addressIndependence & SFSE::PluginVersionData::kAddressLibrary)) {
			return std::nullopt;
		}
		constexpr unsigned kGame[] = { STANDIN_GAME_VERSION_PARTS };
		// Version 1.2.3 would give versionlib-1-2-3-0.bin; the last part is always 0.
		const auto file =
		    fmt::format("{}\\versionlib-{}-{}-{}-0.bin", game_paths::kPluginsFolder, kGame[0], kGame[1], kGame[2]);
		// Sharing everything lets the open succeed beside another program that uses the file and
		// shares it. Only whether it opens counts; its contents are not read.
		const HANDLE opened = CreateFileW((install_folder / file).c_str(), GENERIC_READ,
		    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
		if (opened == INVALID_HANDLE_VALUE) {
			return file;
		}
		CloseHandle(opened);
		return std::nullopt;
	}

	void show_disabled(std::string_view plugin, std::string_view missing_file)
	{
		const auto text = fmt::format("{}: {}.\n\n{} is missing.\n\nThe game goes on without this plugin.", plugin,
		    kNeedsAddressLibrary, missing_file);
		// UTF-16 never needs more units than UTF-8 needs bytes, so this is large enough; the
		// resize then cuts it to the converted length.
		std::wstring wide(text.size(), L'\0');
		wide.resize(static_cast<std::size_t>(MultiByteToWideChar(
		    CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), static_cast<int>(wide.size()))));
		MessageBoxW(nullptr, wide.c_str(), L"SFSE", MB_OK | MB_ICONWARNING);
	}
}
