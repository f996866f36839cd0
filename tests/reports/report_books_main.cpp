// report_books DIR demo|december|closed|empty|one|big|mid: writes one of the report
// ledgers into DIR (for checks by hand and the key-script stress run).
#include <cstdio>
#include <cstring>

#include "tests/reports/report_books.h"

int main(int argc, char** argv) {
    using kes::test_books::Books;
    if (argc != 3) {
        std::fprintf(stderr, "usage: report_books DIR demo|december|closed|empty|one|big|mid\n");
        return 2;
    }
    const char* k = argv[2];
    const Books kind = !std::strcmp(k, "closed") ? Books::DemoYearClosed
                       : !std::strcmp(k, "december") ? Books::DemoDecember
                       : !std::strcmp(k, "empty") ? Books::Empty
                       : !std::strcmp(k, "one")   ? Books::OneAccount
                       : !std::strcmp(k, "big")   ? Books::Big
                       : !std::strcmp(k, "mid")   ? Books::MidMonth
                                                  : Books::Demo;
    std::printf("%s\n", kes::test_books::make_books(argv[1], kind).c_str());
    return 0;
}
