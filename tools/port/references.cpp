#include "tools/port/references.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <span>

namespace port
{
	namespace
	{
		constexpr std::size_t kDescriptorSize = 20;
		constexpr std::size_t kMostDescriptors = 4096;
		constexpr std::size_t kMostImports = 65536;  // of one DLL
		constexpr std::size_t kLongestName = 512;
		constexpr std::size_t kLongestText = 4096;  // in bytes
		constexpr std::uint64_t kByOrdinal = 1ULL << 63;
		constexpr std::uint32_t kExecutable = 0x20000000;  // IMAGE_SCN_MEM_EXECUTE

		// The bytes from the RVA up to the end of what its section maps from the file, at most the count.
		std::span<const std::byte> bytes_from(const REL::PeImage& image, std::uint64_t rva, std::size_t most)
		{
			const auto* const section = image.section_of(rva, 1);
			if (!section) {
				return {};
			}
			const auto into = rva - section->virtual_address;
			const auto end = std::min<std::uint64_t>(REL::pe::mapped_size(*section), section->raw_size);
			if (into >= end) {
				return {};
			}
			return image.in_file(rva, std::min<std::uint64_t>(most, end - into))
			    .value_or(std::span<const std::byte> {});
		}

		template <class T>
		std::optional<T> read(const REL::PeImage& image, std::uint64_t rva)
		{
			const auto bytes = image.in_file(rva, sizeof(T));
			if (!bytes) {
				return std::nullopt;
			}
			T value;
			std::memcpy(&value, bytes->data(), sizeof value);
			return value;
		}

		// A name up to its zero byte, none without one.
		std::optional<std::string> name_at(const REL::PeImage& image, std::uint64_t rva)
		{
			const auto bytes = bytes_from(image, rva, kLongestName);
			std::string name;
			for (const auto byte : bytes) {
				if (byte == std::byte { 0 }) {
					return name;
				}
				name += static_cast<char>(byte);
			}
			return std::nullopt;
		}

		bool printable(std::uint32_t unit)
		{
			return unit >= 0x20 || unit == '\t' || unit == '\n' || unit == '\r';
		}

		void utf8(std::string& out, std::uint32_t unit)
		{
			if (unit < 0x80) {
				out += static_cast<char>(unit);
			} else if (unit < 0x800) {
				out += static_cast<char>(0xC0 | (unit >> 6));
				out += static_cast<char>(0x80 | (unit & 0x3F));
			} else {
				out += static_cast<char>(0xE0 | (unit >> 12));
				out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
				out += static_cast<char>(0x80 | (unit & 0x3F));
			}
		}
	}

	std::map<std::uint64_t, std::string> import_slots(const REL::PeImage& image)
	{
		std::map<std::uint64_t, std::string> slots;
		const auto directory = image.imports();
		for (std::size_t d = 0; directory.size && d < kMostDescriptors; ++d) {
			const std::uint64_t at = std::uint64_t { directory.rva } + d * kDescriptorSize;
			const auto lookup = read<std::uint32_t>(image, at);
			const auto name = read<std::uint32_t>(image, at + 12);
			const auto address = read<std::uint32_t>(image, at + 16);
			if (!lookup || !name || !address || (*lookup == 0 && *address == 0)) {
				break;
			}
			const auto dll = name_at(image, *name);
			if (!dll) {
				continue;
			}
			const std::uint64_t names = *lookup ? *lookup : *address;
			for (std::size_t i = 0; i < kMostImports; ++i) {
				const auto entry = read<std::uint64_t>(image, names + 8 * i);
				if (!entry || *entry == 0) {
					break;
				}
				const auto import = *entry & kByOrdinal ? std::optional { fmt::format("#{}", *entry & 0xFFFF) }
				                                        : name_at(image, (*entry & 0x7FFFFFFF) + 2);
				if (import) {
					slots.emplace(std::uint64_t { *address } + 8 * i, *dll + '!' + *import);
				}
			}
		}
		return slots;
	}

	std::optional<std::string> text_at(const REL::PeImage& image, std::uint64_t rva)
	{
		const auto* const section = image.section_of(rva, 1);
		if (!section || (section->characteristics & kExecutable)) {
			return std::nullopt;
		}
		const auto bytes = bytes_from(image, rva, kLongestText);
		const auto byte = [&](std::size_t i) { return std::to_integer<std::uint32_t>(bytes[i]); };
		std::string text;
		// UTF-16 when its first two units are ASCII (or one is and ends it): a one-letter
		// text and its zero, before the next text, would read as UTF-16 by the first alone.
		if (bytes.size() >= 4 && byte(0) != 0 && byte(1) == 0 && byte(3) == 0) {
			for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
				const auto unit = byte(i) | byte(i + 1) << 8;
				if (unit == 0) {
					return text.empty() ? std::nullopt : std::optional { text };
				}
				if (!printable(unit) || (unit >= 0xD800 && unit < 0xE000)) {
					return std::nullopt;
				}
				utf8(text, unit);
			}
			return std::nullopt;
		}
		for (std::size_t i = 0; i < bytes.size(); ++i) {
			if (byte(i) == 0) {
				return text.empty() ? std::nullopt : std::optional { text };
			}
			if (!printable(byte(i))) {
				return std::nullopt;
			}
			text += static_cast<char>(byte(i));
		}
		return std::nullopt;
	}
}
