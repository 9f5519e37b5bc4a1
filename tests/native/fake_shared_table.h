#pragma once
// A shared table's lock and mapping that live in this process, and the running
// game loading asks of, with a record of what was asked in turn.
#include "REL/address_library.h"
#include "REL/running_game.h"
#include "REL/shared_table_memory.h"
#include "tests/native/read_only_pages.h"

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
	// The table another process made, under its name; none while its name is empty.
	std::wstring made_name;
	std::vector<REL::database::id_offset_entry> made;
	// Maps a copy of that table read-only, so that any write to it faults.
	bool made_read_only = false;
	// A table this process made.
	std::vector<REL::database::id_offset_entry> own;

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

	void* attach_table(const std::wstring& name, std::uint64_t size) override
	{
		calls.push_back("attach " + narrow(name) + " of " + std::to_string(size));
		table_open = name == made_name;
		return table_open ? made_view() : nullptr;
	}
	void* create_table(const std::wstring& name, std::uint64_t size) override
	{
		calls.push_back("create " + narrow(name) + " of " + std::to_string(size));
		if (refuse_creation) {
			return nullptr;
		}
		table_open = true;
		const auto entries = size / sizeof(REL::database::id_offset_entry);
		// A table of that name is opened, as the system does.
		if (name == made_name) {
			made.resize(entries);
			return made_view();
		}
		own.resize(entries);
		return own.data();
	}
	void close_table() noexcept override
	{
		calls.push_back("close table");
		table_open = false;
	}

	static std::string narrow(const std::wstring& name) { return { name.begin(), name.end() }; }

	std::optional<ReadOnlyPages> made_pages;
	void* made_view()
	{
		if (!made_read_only) {
			return made.data();
		}
		made_pages.emplace(std::as_bytes(std::span { made }));
		return made_pages->data();
	}
};

struct FakeRunningGame final : REL::RunningGame
{
	REL::Version version() override { return { 1, 10, 31, 0 }; }
	REL::database::Platform platform() override { return REL::database::Platform::steam; }
	bool has_file(const std::filesystem::path&) override { return true; }
	std::optional<std::string> utf8_path(const std::filesystem::path& path) override { return path.string(); }
};
