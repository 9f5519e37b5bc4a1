/*
 * Checks the descriptor that REL::Module builds for a game executable and the product version read
 * from files. Three of the tests work inside this process and compare the descriptor with the PE
 * headers mapped at its own base. The other two start a separate game through harness::Game and
 * judge it by exit code, message boxes and transcript, because a failed version read ends the
 * process.
 */
#include "Plugin/shared/call_sites.h"
#include "Plugin/version.h"
#include "REL/module.h"
#include "support/text.h"
#include "tests/wine/harness.h"

#include <gtest/gtest.h>

namespace
{
	using harness::bin_dir;
	using REL::SegmentKind;

	// wine_tests.exe is this process's main executable and carries the made-for ProductVersion.
	std::uintptr_t own_base()
	{
		return reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
	}

	// The range is half open: an address equal to segment.address + segment.size already lies
	// outside.
	bool contains(const REL::ModuleSegment& segment, const void* address)
	{
		const auto at = reinterpret_cast<std::uintptr_t>(address);
		return at >= segment.address && at < segment.address + segment.size;
	}

	std::string utf8(const harness::fs::path& path)
	{
		return wide_to_utf8(path.wstring()).value();
	}

	// The nonzero initial value puts it in the initialised data section; an initial 0 would
	// usually move it to .bss. The tests use its address alone.
	int written_global = 1;
}

TEST(GameModule, DescribesTheProcessExecutableAsItLiesInMemory)
{
	const auto& game = REL::Module::get();
	const auto base = own_base();
	EXPECT_EQ(game.base(), base);

	// The DOS header at the base holds the offset of the NT headers, and SizeOfImage spans headers
	// and sections as mapped, so base + SizeOfImage is the first address past the image.
	const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
	const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
	const auto image_end = base + nt->OptionalHeader.SizeOfImage;
	const auto& text = game.segment(SegmentKind::text_exec);
	EXPECT_EQ(text.proxy_base, base);
	// Strictly above the base, since the image's headers occupy its start.
	EXPECT_GT(text.address, base);
	EXPECT_LE(text.address + text.size, image_end);
	// A function, an initialised global and a string literal are samples whose sections are known,
	// so mixed-up segment kinds would show here.
	EXPECT_TRUE(contains(text, reinterpret_cast<const void*>(&REL::read_product_version)));
	EXPECT_TRUE(contains(game.segment(SegmentKind::data), &written_global));
	EXPECT_TRUE(contains(game.segment(SegmentKind::rdata), "a constant text"));

	EXPECT_EQ(game.version(), kMadeForGame);
	EXPECT_EQ(game.filename(), (bin_dir() / "wine_tests.exe").wstring());
}

TEST(GameModule, OneDescriptorPerBaseWhateverTheHandlesFlagBits)
{
	const auto& game = REL::Module::get();
	EXPECT_EQ(&REL::Module::get(), &game);
	// Windows marks modules loaded as data in the low two bits of the handle. Image bases are
	// aligned to 64 KB, so those bits are otherwise zero; 1, 2 and 3 are the nonzero combinations,
	// and with each the lookup must still find the same object.
	for (const std::uintptr_t flags : { 1, 2, 3 }) {
		EXPECT_EQ(&REL::Module::get(reinterpret_cast<HMODULE>(own_base() | flags)), &game) << flags;
	}
}

TEST(GameModule, ProductVersionComesFromTheUsEnglishStringTable)
{
	// A file without a version resource and a file that does not exist both give an empty
	// optional, so a caller cannot tell them apart by the result.
	const std::pair<const wchar_t*, std::optional<REL::Version>> cases[] = {
		{ L"Starfield.exe", kMadeForGame },
		{ L"Vantrel.dll", REL::Version { VANTREL_VERSION_MAJOR, VANTREL_VERSION_MINOR, VANTREL_VERSION_PATCH, 0 } },
		{ L"StarfieldNoVersion.exe", std::nullopt },
		{ L"NoSuchFile.exe", std::nullopt },
	};
	for (const auto& [file, expected] : cases) {
		EXPECT_EQ(REL::read_product_version((bin_dir() / file).wstring()), expected) << utf8(file);
	}
}

TEST(GameModule, AGameWithoutAVersionResourceEndsWithTheReport)
{
	const harness::Game game;
	const auto run = game.run({}, L"StarfieldNoVersion.exe");
	EXPECT_EQ(run.exit_code, 1u);
	ASSERT_EQ(run.boxes.size(), 1u);
	EXPECT_EQ(run.boxes[0].caption, "Vantrel.dll");
	const auto& body = run.boxes[0].body;
	// The source line number after the bracket is left open; the text behind it is checked from
	// the end of the body.
	EXPECT_NE(body.find("module.cpp("), std::string::npos) << body;
	EXPECT_TRUE(
	    body.ends_with("): Failed to read the game version from:\n" + utf8(game.root / "StarfieldNoVersion.exe")))
	    << body;
	EXPECT_TRUE(run.starting("query:").empty());
	EXPECT_FALSE(run.has("preload: returned"));
}

TEST(GameModule, AnInstallFolderWithAccentedLettersStillGivesTheVersion)
{
	// The narrow path is in the ANSI code page, where "é" is not UTF-8.
	const harness::Game game { bin_dir().parent_path() / "wine-games" / L"Caf\u00E9 Spiel" };
	const auto run = game.run();
	EXPECT_TRUE(run.boxes.empty()) << (run.boxes.empty() ? "" : run.boxes[0].body);
	EXPECT_TRUE(run.has("preload: returned"));
	EXPECT_EQ(run.exit_code, 0u);
}
