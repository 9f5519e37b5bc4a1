#pragma once
// A shared table's lock and mapping that live in this process, and the running
// game loading asks of, with a record of what was asked in turn.
#include "REL/address_library.h"
#include "REL/running_game.h"
#include "REL/shared_table_memory.h"
#include "tests/native/read_only_pages.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct FakeSharedTable final : REL::SharedTableMemory
{
	// The answers of take_lock in turn; taken once they run out.
	std::deque<Wait> waits;
	bool refuse_lock = false;
	bool refuse_creation = false;
	// The system's page, small, so that a table of a few entries spans several.
	static constexpr std::size_t kPageEntries = 4;
	static constexpr std::uint64_t kPage = kPageEntries * sizeof(REL::database::id_offset_entry);

	// The table another process made, under its name; none while its name is empty.
	// A view of it spans whole pages, so attaching pads it with zero entries, as
	// the system's pages read past a mapping's end.
	std::wstring made_name;
	std::vector<REL::database::id_offset_entry> made;
	// Made only after attaching found none, by a process that takes no lock.
	bool made_late = false;
	// Maps a copy of that table read-only, so that any write to it faults.
	bool made_read_only = false;
	// A table this process made, in whole pages.
	std::vector<REL::database::id_offset_entry> own;

	// The entries, then zero entries up to the end of their last page.
	static std::vector<REL::database::id_offset_entry> in_pages(std::vector<REL::database::id_offset_entry> entries)
	{
		entries.resize((entries.size() + kPageEntries - 1) / kPageEntries * kPageEntries);
		return entries;
	}

	std::vector<std::string> calls;
	bool lock_open = false;
	bool lock_held = false;
	bool table_open = false;

	bool open_lock(const std::wstring& name) override
	{
		calls.push_back("open lock " + narrow(name));
		lock_open = !refuse_lock;
		return lock_open;
	}
	Wait take_lock(std::chrono::milliseconds limit) override
	{
		calls.push_back("take lock within " + std::to_string(limit.count()) + " ms");
		auto wait = Wait::taken;
		if (!waits.empty()) {
			wait = waits.front();
			waits.pop_front();
		}
		lock_held = wait == Wait::taken || wait == Wait::abandoned;
		return wait;
	}
	void release_lock() noexcept override
	{
		calls.push_back("release lock");
		lock_held = false;
	}
	void close_lock() noexcept override
	{
		calls.push_back("close lock");
		lock_open = false;
	}

	std::uint64_t page_size() override { return kPage; }
	View attach_table(const std::wstring& name) override
	{
		calls.push_back("attach " + narrow(name));
		table_open = name == made_name && !made_late;
		return table_open ? made_view() : View {};
	}
	View create_table(const std::wstring& name, std::uint64_t size) override
	{
		calls.push_back("create " + narrow(name) + " of " + std::to_string(size));
		if (refuse_creation) {
			return {};
		}
		table_open = true;
		// A table of that name is opened as it is, as the system does.
		if (name == made_name) {
			return made_view();
		}
		own = in_pages(std::vector<REL::database::id_offset_entry>(size / sizeof(REL::database::id_offset_entry)));
		return { own.data(), own.size() * sizeof(REL::database::id_offset_entry) };
	}
	void close_table() noexcept override
	{
		calls.push_back("close table");
		table_open = false;
	}

	static std::string narrow(const std::wstring& name) { return { name.begin(), name.end() }; }

	std::optional<ReadOnlyPages> made_pages;
	View made_view()
	{
		made = in_pages(std::move(made));
		const auto bytes = made.size() * sizeof(REL::database::id_offset_entry);
		if (!made_read_only) {
			return { made.data(), bytes };
		}
		made_pages.emplace(std::as_bytes(std::span { made }));
		return { made_pages->data(), bytes };
	}
};

struct FakeRunningGame final : REL::RunningGame
{
	Result<REL::InstallFolder> install_folder() override { return REL::InstallFolder { "game", L"game" }; }
	REL::Version version() override { return { 1, 10, 31, 0 }; }
	REL::database::Platform platform() override { return REL::database::Platform::steam; }
	bool has_file(const std::filesystem::path&) override { return true; }
	std::optional<std::string> utf8_path(const std::filesystem::path& path) override { return path.string(); }
};
