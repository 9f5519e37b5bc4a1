// Runs the fuzz target once on every file of the folders or files given, as
// the test command does with the committed corpus.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
	namespace fs = std::filesystem;
	std::size_t replayed = 0;
	for (int i = 1; i < argc; ++i) {
		std::vector<fs::path> files;
		if (fs::is_directory(argv[i])) {
			for (const auto& entry : fs::directory_iterator { argv[i] }) {
				files.push_back(entry.path());
			}
		} else {
			files.emplace_back(argv[i]);
		}
		for (const auto& file : files) {
			std::ifstream in { file, std::ios::binary };
			const std::vector<char> bytes { std::istreambuf_iterator<char> { in }, {} };
			LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
			++replayed;
		}
	}
	std::printf("replayed %zu inputs\n", replayed);
	return replayed > 0 ? 0 : 1;
}
