// corpus_library OUT.bin MAJOR.MINOR.PATCH.BUILD < ENTRIES: the address library
// of a program built for the porter's corpus, from "ID OFFSET" lines in decimal.
#include "tools/shared/address_library_writer.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

int main(int argc, char** argv)
{
	addrlib_writer::Header header;
	auto& v = header.version;
	if (argc != 3 || std::sscanf(argv[2], "%d.%d.%d.%d", &v[0], &v[1], &v[2], &v[3]) != 4) {
		std::cerr << "usage: corpus_library OUT.bin MAJOR.MINOR.PATCH.BUILD < ENTRIES\n";
		return 2;
	}
	header.name = "sqlite3 corpus";
	std::vector<addrlib_writer::Entry> entries;
	for (addrlib_writer::Entry entry; std::cin >> entry.id >> entry.offset;) {
		entries.push_back(entry);
	}
	if (!std::cin.eof()) {
		std::cerr << "corpus_library: a line is not \"ID OFFSET\"\n";
		return 2;
	}
	std::ofstream out { argv[1], std::ios::binary };
	out << addrlib_writer::file_bytes(header, entries);
	if (!out.flush()) {
		std::cerr << "corpus_library: cannot write " << argv[1] << '\n';
		return 1;
	}
}
