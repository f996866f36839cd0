// The independent readers some tests compare against: hledger, ledger and
// Python 3 with dbfread. None is needed to build or run KESTREL, so a test
// that needs a missing one is skipped with one line naming it; with
// KESTREL_TEST_READERS=required in the environment (the CI run sets it) a
// missing reader fails the test instead.
#pragma once
#include <gtest/gtest.h>

#include "tests/support/script_run.h"

// In a test body: skips the rest of the test (or fails it, when readers are
// required) unless available holds; what names the missing reader.
#define KESTEST_NEED_READER(available, what)                                                             \
    do {                                                                                                 \
        if (!(available)) {                                                                              \
            if (::kestest::readers_required())                                                           \
                FAIL() << "not installed: " << (what) << " (KESTREL_TEST_READERS=required)";              \
            GTEST_SKIP() << "skipped, not installed: " << (what);                                        \
        }                                                                                                \
    } while (0)

#define KESTEST_NEED_PROGRAM(name) KESTEST_NEED_READER(!::kestest::find_program(name).empty(), name)
// Several programs, named together when any is missing: KESTEST_NEED_PROGRAMS("hledger", "ledger").
#define KESTEST_NEED_PROGRAMS(...)                                                   \
    do {                                                                             \
        const std::string kestestMissing = ::kestest::missing_programs({__VA_ARGS__}); \
        KESTEST_NEED_READER(kestestMissing.empty(), kestestMissing);                 \
    } while (0)
// Python 3 with the dbfread module (Debian's python3-dbfread).
#define KESTEST_NEED_DBFREAD() KESTEST_NEED_READER(!::kestest::find_python_with("dbfread").empty(), "python3-dbfread")
