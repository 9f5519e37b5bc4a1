#include "tools/port/unwind.h"

#include "REL/unwind_info.h"

#include <fmt/format.h>

#include <cstring>
#include <optional>
#include <set>

namespace port
{
	namespace
	{
		using REL::pe::kRuntimeFunctionSize;
		using REL::pe::kUnwindHeaderSize;

		struct RuntimeFunction
		{
			std::uint32_t begin;
			std::uint32_t end;
			std::uint32_t unwind;
		};

		std::uint32_t u32(std::span<const std::byte> bytes, std::size_t at)
		{
			std::uint32_t value;
			std::memcpy(&value, bytes.data() + at, sizeof value);
			return value;
		}

		RuntimeFunction runtime_function(std::span<const std::byte> bytes, std::size_t at)
		{
			return { u32(bytes, at), u32(bytes, at + 4), u32(bytes, at + 8) };
		}

		Error unreadable(std::string why)
		{
			return fail("the unwind data cannot be read: " + why);
		}

		// The begin of the entry this one is chained to, if it is.
		Result<std::optional<std::uint32_t>> chained_parent(const REL::PeImage& image, const RuntimeFunction& entry)
		{
			const auto header = image.in_file(entry.unwind, kUnwindHeaderSize);
			if (entry.unwind % 4 || !header) {
				return unreadable(fmt::format(
				    "the entry at rva 0x{:08X} has its unwind info at rva 0x{:08X}", entry.begin, entry.unwind));
			}
			const auto first = std::to_integer<std::uint8_t>((*header)[0]);
			const auto version = REL::pe::unwind_version(first);
			if (version != 1 && version != 2) {
				return unreadable(
				    fmt::format("the entry at rva 0x{:08X} has unwind info of version {}", entry.begin, version));
			}
			const auto chained = REL::pe::chained_entry_offset(first, std::to_integer<std::uint8_t>((*header)[2]));
			if (!chained) {
				return std::optional<std::uint32_t> {};
			}
			const auto parent = image.in_file(std::uint64_t { entry.unwind } + *chained, kRuntimeFunctionSize);
			if (!parent) {
				return unreadable(fmt::format(
				    "the entry at rva 0x{:08X} has its chained entry outside the file's data", entry.begin));
			}
			return std::optional { runtime_function(*parent, 0).begin };
		}
	}

	Result<FunctionTable> FunctionTable::read(const REL::PeImage& image)
	{
		const auto directory = image.exceptions();
		if (directory.size == 0) {
			return unreadable("the game has no exception directory");
		}
		const auto bytes = image.in_file(directory.rva, directory.size);
		if (!bytes || directory.size % kRuntimeFunctionSize) {
			return unreadable(fmt::format(
			    "its exception directory (rva 0x{:08X}, size {}) is not whole entries in the file's data of a section",
			    directory.rva, directory.size));
		}
		FunctionTable table;
		std::vector<RuntimeFunction> entries;
		for (std::size_t at = 0; at < bytes->size(); at += kRuntimeFunctionSize) {
			const auto entry = runtime_function(*bytes, at);
			if (entry.end <= entry.begin) {
				return unreadable(
				    fmt::format("the entry at rva 0x{:08X} ends at rva 0x{:08X}", entry.begin, entry.end));
			}
			if (!table.entries_.emplace(entry.begin, CodeRange { entry.begin, entry.end }).second) {
				return unreadable(fmt::format("two entries begin at rva 0x{:08X}", entry.begin));
			}
			entries.push_back(entry);
		}
		for (const auto& entry : entries) {
			auto parent = chained_parent(image, entry);
			if (!parent) {
				return std::move(parent).error();
			}
			if (!*parent) {
				continue;
			}
			if (!table.entries_.contains(**parent)) {
				return unreadable(
				    fmt::format("the entry at rva 0x{:08X} is chained to rva 0x{:08X}, where no entry begins",
				        entry.begin, **parent));
			}
			table.chained_to_.emplace(**parent, entry.begin);
		}
		return table;
	}

	Result<std::vector<CodeRange>> FunctionTable::extent(std::uint64_t start) const
	{
		const auto first = start <= UINT32_MAX ? entries_.find(static_cast<std::uint32_t>(start)) : entries_.end();
		if (first == entries_.end()) {
			return fail(fmt::format("no unwind entry begins at the function's start (rva 0x{:08X})", start));
		}
		std::set<std::uint32_t> found { first->first };
		std::vector<std::uint32_t> pending { first->first };
		while (!pending.empty()) {
			const auto begin = pending.back();
			pending.pop_back();
			const auto [chained, end] = chained_to_.equal_range(begin);
			for (auto part = chained; part != end; ++part) {
				if (found.insert(part->second).second) {
					pending.push_back(part->second);
				}
			}
		}
		std::vector<CodeRange> parts;
		for (const auto begin : found) {
			parts.push_back(entries_.at(begin));
		}
		return parts;
	}
}
