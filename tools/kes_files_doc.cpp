// kes-files-doc: prints the reference of every file's bytes (docs/FILES.md);
// --write FILE replaces FILE with it whole; --check FILE says whether FILE
// is current (status 1 when not).
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/hostfs.h"
#include "tools/files_doc.h"

// The reference is built before the arguments are looked at, so printing, checking and writing all
// work on the same bytes. Status 1 is kept for a file that was read and differs; wrong usage and
// failed reads or writes give 2, so a build can tell a stale file from an error.
int main(int argc, char** argv) {
    const std::string doc = kes::files_reference();
    if (argc == 1) {
        std::fwrite(doc.data(), 1, doc.size(), stdout);
        // Output to stdout is buffered, so an error such as a full disk may first show at the
        // flush.
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "kes-files-doc: cannot read %s\n", argv[2]);
            return 2;
        }
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (file == doc) return 0;
        std::fprintf(stderr, "kes-files-doc: %s is not current: run make files-doc\n", argv[2]);
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        try {
            kes::replace_file_atomically(argv[2], doc, 0);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kes-files-doc: cannot write %s: %s\n", argv[2], e.what());
            return 2;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: kes-files-doc [--check FILE | --write FILE]\n");
    return 2;
}
