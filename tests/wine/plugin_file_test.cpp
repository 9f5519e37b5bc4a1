/*
 * Checks the built Vantrel.dll as a file: its exports, imports, call-site rows, version record and
 * version resource. Most facts come from pe_file::read on the raw bytes, so they hold without the
 * library being loaded. The version record is also checked in a loaded copy with the same helper,
 * and the version resource is read through the Windows version functions.
 */
#include "Plugin/src/plugin_rows.h"
#include "Plugin/version.h"
#include "tests/wine/harness.h"
#include "tests/wine/pe_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
	using harness::bin_dir;
	// The major number sits in the upper 16 bits and the minor in the lower: 2 and 4 give
	// 0x00020004, the layout of dwFileVersionMS.
	constexpr std::uint32_t kVersionMS = VANTREL_VERSION_MAJOR << 16 | VANTREL_VERSION_MINOR;

	std::uint32_t word(const std::uint8_t* record, std::size_t offset)
	{
		std::uint32_t value;
		std::memcpy(&value, record + offset, 4);
		return value;
	}

	// Takes a bare pointer and reads up to offset 0x25C, so the caller must make sure that many
	// bytes are there.
	void expect_version_record(const std::uint8_t* record)
	{
		EXPECT_EQ(word(record, 0x000), 1u);
		EXPECT_EQ(word(record, 0x004), 0xB0000000u);
		EXPECT_STREQ(reinterpret_cast<const char*>(record + 0x008), "Vantrel");
		// The name field is 256 bytes, 0x008 to 0x108. The 7 letters are skipped and the other 249
		// bytes must be zero, terminator included.
		EXPECT_TRUE(std::all_of(record + 0x008 + 7, record + 0x108, [](auto b) { return b == 0; }));
		const auto author = reinterpret_cast<const char*>(record + 0x108);
		EXPECT_GT(strnlen(author, 256), 0u);
		// strnlen gives 256 when it finds no zero in the field, so a smaller length proves that
		// the text is terminated.
		EXPECT_LT(strnlen(author, 256), 256u);
		EXPECT_TRUE(std::all_of(record + 0x108 + strnlen(author, 256), record + 0x208, [](auto b) { return b == 0; }));
		EXPECT_EQ(word(record, 0x208), 2u);
		EXPECT_EQ(word(record, 0x20C), 5u);
		EXPECT_EQ(word(record, 0x210), 0x010A01F0u);
		// Eighteen words, the last at 0x258 and ending at 0x25C.
		for (std::size_t offset = 0x214; offset < 0x25C; offset += 4) {
			EXPECT_EQ(word(record, offset), 0u) << "offset 0x" << std::hex << offset;
		}
	}

	std::wstring version_string(const std::vector<char>& info, const wchar_t* name)
	{
		// VerQueryValueW points this into info's own buffer; the returned string is a copy and
		// does not depend on it.
		wchar_t* text = nullptr;
		UINT length = 0;
		// The table's name joins language 0409, US English, with code page 04B0, Unicode. Strings
		// stored under another language are not found.
		const auto query = std::wstring { L"\\StringFileInfo\\040904B0\\" } + name;
		if (!VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &length)) {
			return L"(missing)";
		}
		return std::wstring { text };
	}
}

TEST(PluginFile, ExportsExactlyTheThreeEntriesUnderItsOwnName)
{
	const auto image = pe_file::read(harness::read_file(bin_dir() / "Vantrel.dll"));
	EXPECT_EQ(image.export_name, "Vantrel.dll");
	std::vector<std::string> names;
	// The map iterates in name order, so the expected list has to be sorted too.
	for (const auto& [name, bytes] : image.export_bytes) {
		names.push_back(name);
	}
	EXPECT_EQ(names, (std::vector<std::string> { "SFSEPlugin_Load", "SFSEPlugin_Preload", "SFSEPlugin_Version" }));
}

TEST(PluginFile, ImportsOnlyLibrariesEveryWindowsHas)
{
	const std::vector<std::string> system = { "advapi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "shell32.dll",
		"user32.dll", "version.dll" };
	// The loop's range is a member of the temporary Image, which keeps the whole Image alive until
	// the loop ends.
	for (auto name : pe_file::read(harness::read_file(bin_dir() / "Vantrel.dll")).imports) {
		// DLL names ignore case but the comparison does not: KERNEL32.dll must become kernel32.dll
		// to match. Taking an unsigned char keeps negative values away from tolower.
		std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
		EXPECT_NE(std::ranges::find(system, name), system.end()) << name;
	}
}

// A test build adds a row of its own; the shipped plugin must not.
TEST(PluginFile, HoldsExactlyTheShippedRowsOfCallSites)
{
	const auto sections = pe_file::read(harness::read_file(bin_dir() / "Vantrel.dll")).sections;
	ASSERT_TRUE(sections.contains(VANTREL_ROWS_SECTION));
	const auto& rows = sections.at(VANTREL_ROWS_SECTION);
	// The section ends in zeros up to a multiple of 16 bytes, too few for a row.
	ASSERT_GE(rows.size(), sizeof kCallSites);
	// The size assertion before this keeps the subtraction from wrapping below zero. A remainder
	// as large as one row would mean an extra row.
	EXPECT_LT(rows.size() - sizeof kCallSites, sizeof(CallSiteRow));
	EXPECT_EQ(
	    rows.substr(0, sizeof kCallSites), std::string(reinterpret_cast<const char*>(kCallSites), sizeof kCallSites));
	EXPECT_EQ(rows.substr(sizeof kCallSites), std::string(rows.size() - sizeof kCallSites, '\0'));
}

TEST(PluginFile, VersionRecordHoldsTheHostsFieldsOnDiskAndInMemory)
{
	const auto image = pe_file::read(harness::read_file(bin_dir() / "Vantrel.dll"));
	const auto& on_disk = image.export_bytes.at("SFSEPlugin_Version");
	// The reader cuts the bytes short near the end of the file, so the length is asserted before
	// the record is read.
	ASSERT_GE(on_disk.size(), 0x25Cu);
	expect_version_record(on_disk.data());

	const HMODULE plugin = LoadLibraryW((bin_dir() / "Vantrel.dll").c_str());
	ASSERT_NE(plugin, nullptr);
	// For exported data GetProcAddress gives the address of the record itself. It must be read
	// before FreeLibrary, which may unmap it.
	expect_version_record(reinterpret_cast<const std::uint8_t*>(GetProcAddress(plugin, "SFSEPlugin_Version")));
	FreeLibrary(plugin);
}

TEST(PluginFile, VersionResourceNamesVantrel240InUsEnglish)
{
	const auto file = (bin_dir() / "Vantrel.dll").wstring();
	// The size is 0 when the file has no version resource; the empty buffer then stops the test at
	// the next line.
	std::vector<char> info(GetFileVersionInfoSizeW(file.c_str(), nullptr));
	ASSERT_FALSE(info.empty());
	ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));

	VS_FIXEDFILEINFO* fixed = nullptr;
	UINT length = 0;
	ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
	EXPECT_EQ(fixed->dwFileVersionMS, kVersionMS);
	// The low half carries the third and fourth version numbers, so a nonzero patch number in the
	// resource needs a new expectation here.
	EXPECT_EQ(fixed->dwFileVersionLS, 0u);
	EXPECT_EQ(fixed->dwProductVersionMS, kVersionMS);
	EXPECT_EQ(fixed->dwProductVersionLS, 0u);

	for (const auto* name : { L"FileDescription", L"InternalName", L"ProductName" }) {
		EXPECT_EQ(version_string(info, name), L"Vantrel") << harness::fs::path { name }.string();
	}
	// The empty wide literal joins the narrow version macro and makes the whole literal wide.
	EXPECT_EQ(version_string(info, L"FileVersion"), L"" VANTREL_VERSION_DOTTED);
	EXPECT_EQ(version_string(info, L"ProductVersion"), L"" VANTREL_VERSION_DOTTED);
}
