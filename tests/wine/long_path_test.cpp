#include "tests/wine/harness.h"

#include <gtest/gtest.h>

namespace
{
	using harness::Game;
	namespace fs = harness::fs;

	// A chain of folders whose path is over 300 characters long, beside the install
	// folder. Wine lists no folder whose path is longer than MAX_PATH, so remove_all
	// cannot reach the chain's lower end; each link is first renamed to one letter,
	// from the top down, which brings the whole chain within reach.
	class DeepFolder
	{
	public:
		explicit DeepFolder(fs::path top) : top_(std::move(top)), path_(top_)
		{
			remove();
			while (path_.native().size() <= 300) {
				path_ /= kLink;
			}
			fs::create_directories(path_);
		}
		~DeepFolder() { remove(); }
		DeepFolder(const DeepFolder&) = delete;
		DeepFolder& operator=(const DeepFolder&) = delete;

		const fs::path& path() const { return path_; }

	private:
		static constexpr const wchar_t* kLink = L"a folder with a long name";

		void remove() const
		{
			std::error_code error;
			for (auto link = top_; !error && fs::exists(link / kLink); link /= L"d") {
				fs::rename(link / kLink, link / L"d", error);
			}
			if (!error) {
				fs::remove_all(top_, error);
			}
			EXPECT_FALSE(error) << "cannot remove " << top_ << ": " << error.message();
		}

		fs::path top_;
		fs::path path_;
	};

	void expect_one_report(const harness::Run& run, std::string_view file, std::string_view message)
	{
		EXPECT_EQ(run.exit_code, 1u);
		ASSERT_EQ(run.boxes.size(), 1u);
		EXPECT_EQ(run.boxes[0].caption, "Vantrel.dll");
		const auto& body = run.boxes[0].body;
		EXPECT_TRUE(body.starts_with(std::string { file } + "(")) << body;
		EXPECT_TRUE(body.ends_with("): " + std::string { message })) << body;
		EXPECT_FALSE(run.has("preload: returned"));
	}
}

TEST(LongPath, ExecutableOverMaxPathEndsWithTheNullBaseReport)
{
	// The narrow module path arrives cut short and names no loaded module.
	const Game game;
	const DeepFolder deep { game.root.native() + L" (deep)" };
	const auto exe = deep.path() / "Starfield.exe";
	fs::copy_file(game.root / "Starfield.exe", exe);
	const auto run = game.run({ L"--plugin=" + (game.plugins() / "Vantrel.dll").wstring(), L"--no-steam" }, exe);
	expect_one_report(run, "REL/module.cpp", "failed to initializing module info with null module base");
	EXPECT_TRUE(run.starting("query:").empty());
}

TEST(LongPath, CurrentDirectoryOverMaxPathEndsWithTheReadReport)
{
	// Wine keeps such a directory, but its GetCurrentDirectoryA gives nothing for
	// one longer than MAX_PATH, so the install folder cannot be read at all.
	const Game game;
	const DeepFolder install { game.root.native() + L" (deep)" };
	const auto plugin = install.path() / "Data" / "SFSE" / "Plugins" / "Vantrel.dll";
	fs::create_directories(plugin.parent_path());
	fs::copy_file(game.plugins() / "Vantrel.dll", plugin);
	const auto run = game.run({ L"--plugin=" + plugin.wstring(), L"--cd=" + install.path().wstring() });
	expect_one_report(run, "REL/running_game_windows.cpp", "Failed to read the current directory.");
}
