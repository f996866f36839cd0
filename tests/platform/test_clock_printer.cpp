/*
 * Checks the program's clock and printer output through their public functions, steered by
 * environment variables. The clock tests fix a base time in KESTREL_CLOCK, then set a date or
 * time, which acts as a shift against that base. The printer tests point KESTREL_PRINTER at a file
 * or a command, run whole jobs and read back the bytes. These variables belong to the whole
 * process, so each fixture unsets its own after every test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/printer.h"

namespace kes {

// Lets a failed EXPECT_EQ print readable times. It sits directly in kes because argument-dependent
// lookup searches the namespace of DateTime, not an unnamed one inside it. Fields are not padded:
// 2023-3-1 0:0:0.
std::ostream& operator<<(std::ostream& o, const DateTime& t) {
    return o << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour << ':' << t.minute << ':' << t.second;
}

namespace {

namespace fs = std::filesystem;

class PlatformClock : public testing::Test {
protected:
    void SetUp() override {
        setenv("KESTREL_CLOCK", "2024-02-28 23:59:30", 1);
        clock_restore_state("0");
    }
    void TearDown() override {
        unsetenv("KESTREL_CLOCK");
        clock_restore_state("0");
    }
};

TEST_F(PlatformClock, FrozenByEnvironmentAndShiftedBySettingDateAndTime) {
    EXPECT_EQ(clock_now(), (DateTime{2024, 2, 28, 23, 59, 30}));
    clock_set_date(2025, 12, 31);
    EXPECT_EQ(clock_now(), (DateTime{2025, 12, 31, 23, 59, 30}));
    clock_set_time(8, 5, 0);
    EXPECT_EQ(clock_now(), (DateTime{2025, 12, 31, 8, 5, 0}));

    // The shift passes to the next program; a fresh run starts unshifted.
    const std::string state = clock_save_state();
    clock_restore_state("");
    EXPECT_EQ(clock_now(), (DateTime{2024, 2, 28, 23, 59, 30}));
    clock_restore_state(state);
    EXPECT_EQ(clock_now(), (DateTime{2025, 12, 31, 8, 5, 0}));
}

TEST_F(PlatformClock, ShiftCarriesOverMonthAndLeapDay) {
    clock_set_time(23, 59, 59);  // 29 seconds ahead
    setenv("KESTREL_CLOCK", "2024-02-28 23:59:31", 1);  // the base moves on, the shift stays
    EXPECT_EQ(clock_now(), (DateTime{2024, 2, 29, 0, 0, 0}));
    // Only the date changes, so the clock now reads 2023-02-28 00:00:00. Moving the base on by one
    // day must then give 1 March, since 2023 has no leap day.
    clock_set_date(2023, 2, 28);
    setenv("KESTREL_CLOCK", "2024-02-29 23:59:31", 1);  // a day later
    EXPECT_EQ(clock_now(), (DateTime{2023, 3, 1, 0, 0, 0}));
}

class PlatformPrinter : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so it needs a writable string, and the real name is
        // known only after the call.
        std::string tmpl = (fs::temp_directory_path() / "kes-prn-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // A test may leave the printer in a failed state, and closing it can then throw. The error
        // is swallowed so that the variable and the directory are still cleaned up.
        try {
            printer_close();
        } catch (const DosError&) {
        }
        unsetenv("KESTREL_PRINTER");
        fs::remove_all(dir_);
    }
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // One complete job. An error may surface in any of the three calls, so tests of failure wrap
    // the whole of it.
    static void print(const std::string& s) {
        printer_open();
        printer_write(s);
        printer_close();
    }
    fs::path dir_;
};

TEST_F(PlatformPrinter, FileOutputIsAppendedTo) {
    const fs::path out = dir_ / "out.prn";
    std::ofstream(out) << "old\n";
    setenv("KESTREL_PRINTER", out.c_str(), 1);
    EXPECT_TRUE(printer_output_ready());
    print("line 1\r\n");
    // The explicit length keeps the NUL byte, which would otherwise end the string. The total
    // below is 4 + 8 + 4 = 16 bytes.
    print(std::string("\x0f\xc4\x00z", 4));
    EXPECT_EQ(slurp(out), std::string("old\nline 1\r\n\x0f\xc4\x00z", 16));
}

TEST_F(PlatformPrinter, DefaultIsLpt1PrnInTheHomeDirectory) {
    unsetenv("KESTREL_PRINTER");
    printer_set_home(dir_.string());
    EXPECT_TRUE(printer_output_ready());
    print("page");
    EXPECT_EQ(slurp(dir_ / "LPT1.PRN"), "page");
}

TEST_F(PlatformPrinter, RelativeFileIsInTheHomeDirectoryWhereverTheRunIs) {
    const fs::path saved = fs::current_path();
    fs::create_directories(dir_ / "ledgers");
    printer_set_home(dir_.string());
    setenv("KESTREL_PRINTER", "out.prn", 1);
    fs::current_path(dir_ / "ledgers");  // a ledger directory is current
    print("a");
    // The second job runs from another directory and must still reach the same file.
    fs::current_path(saved);
    print("b");
    EXPECT_EQ(slurp(dir_ / "out.prn"), "ab");
    EXPECT_FALSE(fs::exists(dir_ / "ledgers" / "out.prn"));
}

TEST_F(PlatformPrinter, UnwritableOutputIsNotReadyAndThrows) {
    setenv("KESTREL_PRINTER", (dir_ / "missing" / "out.prn").c_str(), 1);
    EXPECT_FALSE(printer_output_ready());
    try {
        print("x");
        ADD_FAILURE() << "no error";
    } catch (const DosError& e) {
        EXPECT_EQ(e.code, kErrFileNotFound);
    }
    setenv("KESTREL_PRINTER", dir_.c_str(), 1);  // a directory
    EXPECT_FALSE(printer_output_ready());
    setenv("KESTREL_PRINTER", "|  ", 1);
    EXPECT_FALSE(printer_output_ready());
    EXPECT_THROW(printer_open(), DosError);
}

TEST_F(PlatformPrinter, PipeFeedsTheCommand) {
    const fs::path out = dir_ / "piped.txt";
    // The append keeps the first job when the second starts the command afresh.
    setenv("KESTREL_PRINTER", ("|cat >> '" + out.string() + "'; echo noise").c_str(), 1);
    EXPECT_TRUE(printer_output_ready());
    print("one\n");
    print("two\n");
    EXPECT_EQ(slurp(out), "one\ntwo\n");

    // A command that fails is a printer that is not ready.
    setenv("KESTREL_PRINTER", "|exit 3", 1);
    try {
        print(std::string(200000, 'x'));
        ADD_FAILURE() << "no error";
    } catch (const DosError& e) {
        EXPECT_EQ(e.code, kErrNotReady);
    }
    EXPECT_EQ(printer_equipment().parallel, 1);
    EXPECT_EQ(printer_equipment().serial, 1);
}

}  // namespace
}  // namespace kes
