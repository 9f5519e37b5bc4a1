#include "tests/support/pe_writer.h"

#include <algorithm>
#include <cstring>

namespace pe_writer
{
	namespace
	{
		constexpr std::uint32_t kFileAlignment = 0x200;
		constexpr std::uint32_t kHeadersSize = 0x400;
		constexpr std::uint32_t kNtOffset = 0x80;
		constexpr std::uint16_t kOptionalHeader64 = 0xF0;
		constexpr std::uint16_t kOptionalHeader32 = 0xE0;

		template <class T>
		void put(std::string& out, std::size_t at, T value)
		{
			if (out.size() < at + sizeof value) {
				out.resize(at + sizeof value);
			}
			std::memcpy(out.data() + at, &value, sizeof value);
		}

		template <class T>
		void append(std::string& out, T value)
		{
			put(out, out.size(), value);
		}

		void pad4(std::string& out)
		{
			out.resize((out.size() + 3) & ~std::size_t { 3 });
		}

		void append_utf16z(std::string& out, std::string_view text)
		{
			for (const char c : text) {
				append(out, static_cast<std::uint16_t>(static_cast<unsigned char>(c)));
			}
			append(out, std::uint16_t { 0 });
		}

		// wLength | wValueLength | wType | key, then the value and the children at 4-byte boundaries.
		std::string block(std::string_view key, std::uint16_t type, const std::string& value,
		    std::uint16_t value_length, const std::vector<std::string>& children)
		{
			std::string out(6, '\0');
			append_utf16z(out, key);
			pad4(out);
			out += value;
			for (const auto& child : children) {
				pad4(out);
				out += child;
			}
			put(out, 0, static_cast<std::uint16_t>(out.size()));
			put(out, 2, value_length);
			put(out, 4, type);
			return out;
		}

		std::string version_info(const VersionResource& version)
		{
			std::string fixed(52, '\0');  // VS_FIXEDFILEINFO
			put(fixed, 0, std::uint32_t { 0xFEEF04BD });
			put(fixed, 4, std::uint32_t { 0x00010000 });
			std::string text;
			append_utf16z(text, version.product_version);
			const auto product =
			    block("ProductVersion", 1, text, static_cast<std::uint16_t>(version.product_version.size() + 1), {});
			const auto company = block("CompanyName", 1, std::string("V\0\0\0", 4), 2, {});
			const auto table = block(version.string_table, 1, {}, 0, { company, product });
			const auto strings = block("StringFileInfo", 1, {}, 0, { table });
			return block("VS_VERSION_INFO", 0, fixed, 52, { strings });
		}

		// Type 16 / name 1 / language 0x409, then the data entry and the data.
		std::string resource_section(const VersionResource& version, std::uint32_t rva)
		{
			std::string out;
			const auto directory = [&](std::uint32_t id, std::uint32_t offset) {
				out.resize(out.size() + 14);
				append(out, std::uint16_t { 1 });  // one id entry
				append(out, id);
				append(out, offset);
			};
			constexpr std::uint32_t kSubdirectory = 0x80000000;
			directory(16, kSubdirectory | 0x18);
			directory(1, kSubdirectory | 0x30);
			directory(0x409, 0x48);
			const auto data = version_info(version);
			append(out, rva + 0x58);
			append(out, static_cast<std::uint32_t>(data.size()));
			out.resize(0x58);
			out += data;
			return out;
		}

		std::uint32_t align(std::uint32_t value, std::uint32_t alignment)
		{
			return (value + alignment - 1) / alignment * alignment;
		}
	}

	std::string file_bytes(const Image& image)
	{
		auto sections = image.sections;
		if (image.version) {
			sections.push_back({ ".rsrc", kReadOnly, resource_section(*image.version, section_rva(sections.size())) });
		}

		std::string out(kHeadersSize, '\0');
		put(out, 0, std::uint16_t { 0x5A4D });
		put(out, 0x3C, kNtOffset);
		put(out, kNtOffset, std::uint32_t { 0x4550 });
		put(out, kNtOffset + 4, std::uint16_t { image.pe32 ? std::uint16_t { 0x14C } : std::uint16_t { 0x8664 } });
		put(out, kNtOffset + 6, static_cast<std::uint16_t>(sections.size()));
		const auto optional_size = image.pe32 ? kOptionalHeader32 : kOptionalHeader64;
		put(out, kNtOffset + 20, optional_size);
		put(out, kNtOffset + 22, std::uint16_t { 0x22 });  // executable, large address aware

		const std::size_t optional = kNtOffset + 24;
		put(out, optional, std::uint16_t { image.pe32 ? std::uint16_t { 0x10B } : std::uint16_t { 0x20B } });
		put(out, optional + 32, kSectionAlignment);
		put(out, optional + 36, kFileAlignment);
		put(out, optional + 56, section_rva(sections.size()));  // SizeOfImage
		put(out, optional + 60, kHeadersSize);
		const std::size_t directories = image.pe32 ? 92 : 108;
		put(out, optional + directories, std::uint32_t { 16 });
		if (image.version) {
			put(out, optional + directories + 4 + 2 * 8, section_rva(sections.size() - 1));
			put(out, optional + directories + 8 + 2 * 8, static_cast<std::uint32_t>(sections.back().data.size()));
		}
		for (const auto& [index, directory] : { std::pair { 1, image.imports }, std::pair { 3, image.exceptions } }) {
			if (directory) {
				put(out, optional + directories + 4 + index * 8, directory->rva);
				put(out, optional + directories + 8 + index * 8, directory->size);
			}
		}

		std::uint32_t raw = kHeadersSize;
		for (std::size_t i = 0; i < sections.size(); ++i) {
			const auto& section = sections[i];
			const auto header = optional + optional_size + 40 * i;
			char name[8] {};
			std::memcpy(name, section.name.data(), std::min<std::size_t>(section.name.size(), 8));
			std::memcpy(out.data() + header, name, 8);
			const auto size = static_cast<std::uint32_t>(section.data.size());
			put(out, header + 8, section.virtual_size ? section.virtual_size : size);
			put(out, header + 12, section_rva(i));
			put(out, header + 16, align(size, kFileAlignment));
			put(out, header + 20, raw);
			put(out, header + 36, section.characteristics);
			raw += align(size, kFileAlignment);
		}
		for (const auto& section : sections) {
			auto data = section.data;
			data.resize(align(static_cast<std::uint32_t>(data.size()), kFileAlignment));
			out += data;
		}
		return out;
	}
}
