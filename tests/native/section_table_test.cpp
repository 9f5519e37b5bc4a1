#include "REL/section_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace
{
	using REL::SegmentKind;

	constexpr std::uint32_t kCode = 0x60000020;            // code, execute, read
	constexpr std::uint32_t kReadOnly = 0x40000040;        // initialised data, read
	constexpr std::uint32_t kWritable = 0xC0000040;        // initialised data, read, write
	constexpr std::uint32_t kWritableCode = 0xE0000020;    // code, execute, read, write
	constexpr std::uint32_t kWritableNoExec = 0xC0000020;  // code, read, write
	constexpr std::uint64_t kBase = 0x140000000;

	struct Section
	{
		std::string name;
		std::uint32_t virtual_address;
		std::uint32_t virtual_size;
		std::uint32_t characteristics;
	};

	struct Layout
	{
		std::int32_t nt_offset;
		std::uint16_t optional_header_size;
	};

	template <class T>
	void put(std::vector<std::byte>& image, std::size_t offset, T value)
	{
		std::memcpy(image.data() + offset, &value, sizeof value);
	}

	// Headers as the loader leaves them in memory. Every byte the table does
	// not define is 0xCC, so reading a wrong field shows.
	std::vector<std::byte> image(
	    const std::vector<Section>& sections, Layout layout = { 0x80, 0xF0 }, std::size_t section_count = SIZE_MAX)
	{
		const auto first = static_cast<std::size_t>(layout.nt_offset) + 24 + layout.optional_header_size;
		std::vector<std::byte> bytes(first + 40 * sections.size() + 64, std::byte { 0xCC });
		put(bytes, 0, std::uint16_t { 0x5A4D });
		put(bytes, 0x3C, layout.nt_offset);
		put(bytes, layout.nt_offset, std::uint32_t { 0x00004550 });
		put(bytes, layout.nt_offset + 4, std::uint16_t { 0x8664 });
		put(bytes, layout.nt_offset + 6,
		    static_cast<std::uint16_t>(section_count == SIZE_MAX ? sections.size() : section_count));
		put(bytes, layout.nt_offset + 20, layout.optional_header_size);
		put(bytes, layout.nt_offset + 24, std::uint16_t { 0x20B });  // PE32+
		for (std::size_t i = 0; i < sections.size(); ++i) {
			const auto at = first + 40 * i;
			char name[8] {};
			std::memcpy(name, sections[i].name.data(), std::min<std::size_t>(sections[i].name.size(), 8));
			std::memcpy(bytes.data() + at, name, 8);
			put(bytes, at + 8, sections[i].virtual_size);
			put(bytes, at + 12, sections[i].virtual_address);
			put(bytes, at + 36, sections[i].characteristics);
		}
		return bytes;
	}

	REL::Segments read(const std::vector<std::byte>& bytes)
	{
		const auto segments = REL::read_segments(bytes, kBase);
		if (!segments) {
			ADD_FAILURE() << segments.error().message;
			return {};
		}
		return *segments;
	}

	const REL::ModuleSegment& at(const REL::Segments& segments, SegmentKind kind)
	{
		return segments[static_cast<std::size_t>(kind)];
	}

	void expect_segment(const REL::Segments& segments, SegmentKind kind, std::uint32_t address, std::uint32_t size)
	{
		const auto& segment = at(segments, kind);
		EXPECT_EQ(segment.proxy_base, kBase) << static_cast<int>(kind);
		EXPECT_EQ(segment.address, kBase + address) << static_cast<int>(kind);
		EXPECT_EQ(segment.size, size) << static_cast<int>(kind);
	}

	void expect_empty(const REL::Segments& segments, SegmentKind kind)
	{
		const auto& segment = at(segments, kind);
		EXPECT_EQ(segment.proxy_base, 0u) << static_cast<int>(kind);
		EXPECT_EQ(segment.address, 0u) << static_cast<int>(kind);
		EXPECT_EQ(segment.size, 0u) << static_cast<int>(kind);
		EXPECT_EQ(segment.protection, 0u) << static_cast<int>(kind);
	}
}

TEST(SectionTable, EachKindTakesItsSectionsAddressAndSize)
{
	const std::vector<Section> sections = {
		{ ".text", 0x1000, 0x5432, kCode },
		{ ".rdata", 0x7000, 0x811, kReadOnly },
		{ ".data", 0x8000, 0x260, kWritable },
		{ ".pdata", 0x9000, 0x3C0, kReadOnly },
		{ ".idata", 0xA000, 0x7A4, kWritable },
		{ ".tls", 0xB000, 0x10, kWritable },
		{ ".gfids", 0xC000, 0x24, kReadOnly },
	};
	// The headers' place comes from the image, whatever the linker chose.
	for (const auto layout : { Layout { 0x80, 0xF0 }, Layout { 0x40, 0x70 }, Layout { 0x118, 0x100 } }) {
		SCOPED_TRACE(layout.nt_offset);
		const auto segments = read(image(sections, layout));
		expect_segment(segments, SegmentKind::text_exec, 0x1000, 0x5432);
		expect_segment(segments, SegmentKind::rdata, 0x7000, 0x811);
		expect_segment(segments, SegmentKind::data, 0x8000, 0x260);
		expect_segment(segments, SegmentKind::pdata, 0x9000, 0x3C0);
		expect_segment(segments, SegmentKind::idata, 0xA000, 0x7A4);
		expect_segment(segments, SegmentKind::tls, 0xB000, 0x10);
		expect_segment(segments, SegmentKind::gfids, 0xC000, 0x24);
		expect_empty(segments, SegmentKind::text_write);
	}
}

TEST(SectionTable, TextGoesToTheFirstKindWhoseFlagsItHas)
{
	struct Case
	{
		Section text;
		bool exec;
		bool write;
	};
	const Case cases[] = {
		{ { ".text", 0x1000, 0x100, kCode }, true, false },
		{ { ".text", 0x1000, 0x100, kWritableCode }, true, false },
		{ { ".text", 0x1000, 0x100, kWritableNoExec }, false, true },
		{ { ".text", 0x1000, 0x100, kReadOnly }, false, false },
		{ { ".textbss", 0x1000, 0x100, kWritableCode }, true, false },  // matched by its start
		{ { ".tex", 0x1000, 0x100, kCode }, false, false },
		{ { "text", 0x1000, 0x100, kCode }, false, false },
	};
	for (const auto& [text, exec, write] : cases) {
		SCOPED_TRACE(text.name + " " + std::to_string(text.characteristics));
		const auto segments = read(image({ text }));
		if (exec) {
			expect_segment(segments, SegmentKind::text_exec, 0x1000, 0x100);
		} else {
			expect_empty(segments, SegmentKind::text_exec);
		}
		if (write) {
			expect_segment(segments, SegmentKind::text_write, 0x1000, 0x100);
		} else {
			expect_empty(segments, SegmentKind::text_write);
		}
		for (const auto other : { SegmentKind::idata, SegmentKind::rdata, SegmentKind::data, SegmentKind::pdata,
		         SegmentKind::tls, SegmentKind::gfids }) {
			expect_empty(segments, other);
		}
	}
}

TEST(SectionTable, OnlyTheFirstEightCountedSectionsAreExamined)
{
	const std::vector<Section> ten = {
		{ ".text", 0x1000, 0x100, kCode },
		{ ".rdata", 0x2000, 0x100, kReadOnly },
		{ ".data", 0x3000, 0x100, kWritable },
		{ ".pdata", 0x4000, 0x100, kReadOnly },
		{ ".xdata", 0x5000, 0x100, kReadOnly },
		{ ".bss", 0x6000, 0x100, kWritable },
		{ ".idata", 0x7000, 0x100, kWritable },
		{ ".CRT", 0x8000, 0x100, kWritable },
		{ ".tls", 0x9000, 0x100, kWritable },
		{ ".gfids", 0xA000, 0x100, kReadOnly },
	};
	const auto segments = read(image(ten));
	expect_segment(segments, SegmentKind::text_exec, 0x1000, 0x100);
	expect_segment(segments, SegmentKind::idata, 0x7000, 0x100);
	expect_empty(segments, SegmentKind::tls);
	expect_empty(segments, SegmentKind::gfids);

	// Headers past the file header's count are not sections.
	const auto counted = read(image(ten, { 0x80, 0xF0 }, 2));
	expect_segment(counted, SegmentKind::rdata, 0x2000, 0x100);
	expect_empty(counted, SegmentKind::data);
	expect_empty(counted, SegmentKind::idata);
}

TEST(SectionTable, ALaterSectionOfAKindReplacesAnEarlierOne)
{
	const auto segments = read(image({
	    { ".data", 0x3000, 0x100, kWritable },
	    { ".text", 0x1000, 0x100, kCode },
	    { ".data", 0x5000, 0x80, kWritable },
	    { ".textbss", 0x6000, 0x40, kWritableCode },
	}));
	expect_segment(segments, SegmentKind::data, 0x5000, 0x80);
	expect_segment(segments, SegmentKind::text_exec, 0x6000, 0x40);
	expect_empty(segments, SegmentKind::text_write);
}

TEST(SectionTable, ASegmentHasTheProtectionItsSectionAsksOfTheLoader)
{
	struct Case
	{
		Section section;
		SegmentKind kind;
		std::uint32_t protection;
	};
	const Case cases[] = {
		{ { ".text", 0x1000, 0x100, kCode }, SegmentKind::text_exec, 0x20 },             // PAGE_EXECUTE_READ
		{ { ".text", 0x1000, 0x100, 0x20000020 }, SegmentKind::text_exec, 0x10 },        // PAGE_EXECUTE
		{ { ".text", 0x1000, 0x100, kWritableCode }, SegmentKind::text_exec, 0x80 },     // PAGE_EXECUTE_WRITECOPY
		{ { ".text", 0x1000, 0x100, kWritableNoExec }, SegmentKind::text_write, 0x08 },  // PAGE_WRITECOPY
		{ { ".rdata", 0x1000, 0x100, kReadOnly }, SegmentKind::rdata, 0x02 },            // PAGE_READONLY
		{ { ".data", 0x1000, 0x100, kWritable }, SegmentKind::data, 0x08 },              // PAGE_WRITECOPY
		{ { ".data", 0x1000, 0x100, 0x00000040 }, SegmentKind::data, 0x01 },             // PAGE_NOACCESS
	};
	for (const auto& [section, kind, protection] : cases) {
		SCOPED_TRACE(section.name + " " + std::to_string(section.characteristics));
		EXPECT_EQ(at(read(image({ section })), kind).protection, protection);
	}
}

TEST(SectionTable, HeadersNoLoaderWouldMapGiveNoSegments)
{
	struct Case
	{
		const char* fault;
		void (*plant)(std::vector<std::byte>&);
		std::string_view message;
	};
	const Case cases[] = {
		{ "no DOS magic", [](auto& bytes) { put(bytes, 0, std::uint16_t { 0 }); }, "not a PE file" },
		{ "NT headers past the end", [](auto& bytes) { put(bytes, 0x3C, static_cast<std::int32_t>(bytes.size())); },
		    "not a PE file" },
		{ "no PE signature", [](auto& bytes) { put(bytes, 0x80, std::uint32_t { 0 }); }, "not a PE file" },
		{ "32-bit", [](auto& bytes) { put(bytes, 0x80 + 24, std::uint16_t { 0x10B }); },
		    "a 32-bit PE file; the game is a 64-bit program" },
		{ "for another machine", [](auto& bytes) { put(bytes, 0x80 + 4, std::uint16_t { 0xAA64 }); },
		    "not an x86-64 PE file" },
		// The headers' bytes end one byte into the second section header.
		{ "a table longer than the headers", [](auto& bytes) { bytes.resize(0x80 + 24 + 0xF0 + 40 + 1); },
		    "the PE file ends inside its section table" },
	};
	for (const auto& [fault, plant, message] : cases) {
		SCOPED_TRACE(fault);
		auto bytes = image({ { ".text", 0x1000, 0x100, kCode }, { ".data", 0x2000, 0x100, kWritable } });
		plant(bytes);
		const auto segments = REL::read_segments(bytes, kBase);
		ASSERT_FALSE(segments);
		EXPECT_EQ(segments.error().message, message);
	}
}
