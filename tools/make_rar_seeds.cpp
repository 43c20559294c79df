// Writes the RAR seeds of the archive fuzz target: a RAR 4 and a RAR 5 archive whose files are
// stored, so that the fuzzer starts from archives the reader really opens and unpacks. The
// results are committed under fuzz/corpus/archive/; run this again only to change them:
//   make_rar_seeds <folder>
#include "tests/support/test_archives.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_rar_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    using testing_support::ArchiveEntry;
    try {
        testing_support::WriteStoredRar4(folder + "/two_files.rar",
                                         {{"readme.txt", "Level notes\r\n"}, {"data\\one.tr4", "TR4 level"}});
        testing_support::WriteStoredRar5(folder + "/folder_and_files.rar",
                                         {{"data", "", testing_support::kArchiveFolder},
                                          {"data/one.tr4", "TR4 level"},
                                          {"readme.txt", "Level notes\r\n"}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_rar_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
