/*
 * Turns a Books value into ledger files in dir and returns the name to open them by. Cases that
 * work through F and L close F before returning, so the files can be opened afresh. Postings and
 * month closes run in date order, since each close moves the open month on.
 */
#include "tests/reports/report_books.h"

#include <stdexcept>

#include "ledger/close.h"
#include "ledger/files.h"
#include "ledger/ledger_state.h"
#include "ledger/store.h"
#include "tests/reports/ledger_builder.h"
#include "tools/demo.h"

namespace kes::test_books {

std::string make_books(const std::filesystem::path& dir, Books kind) {
    LedgerFiles F;
    OpenLedger L;
    switch (kind) {
    case Books::Demo:
        make_demo_ledger(dir, false);
        return "DEMO";
    case Books::DemoDecember:
        make_demo_ledger(dir, false);
        open_ledger_files(dir, "DEMO", F, L, OpenOptions{.sync = false});
        // The condition does the closing, so the body stays empty; the close that returns month 11
        // ends the loop and leaves December open.
        while (close_month(F, L).month < 11) {
        }
        F.close();
        return "DEMO";
    case Books::DemoYearClosed: {
        make_demo_ledger(dir, false);
        open_ledger_files(dir, "DEMO", F, L, OpenOptions{.sync = false});
        // Closes month after month until a close reports the year itself closed.
        while (!close_month(F, L).yearClosed) {
        }
        F.close();
        return "DEMO";
    }
    case Books::Empty:
        create_ledger(dir, "EMPTY", new_ledger_spec("EMPTY BOOKS", 12, 31, 26), F, L);
        F.close();
        return "EMPTY";
    case Books::OneAccount:
        create_ledger(dir, "ONE", new_ledger_spec("ONE ACCOUNT", 12, 31, 26), F, L);
        F.set_sync(false);
        testing_reports::add(F, L, "801.00", 250, "BANK");
        // With no second account only BANK is posted: 250 + 40 = 290.
        testing_reports::post(F, L, "01-10", "801.00", "", 40);
        F.close();
        return "ONE";
    case Books::Big:
        testing_reports::make_big_ledger(dir, F, L, 7);
        F.close();
        return "BIG";
    case Books::MidMonth:
        create_ledger(dir, "MID", new_ledger_spec("MID MONTH", 3, 15, 27), F, L);
        F.set_sync(false);
        testing_reports::add(F, L, "101.00", 1200, "FEES");
        testing_reports::add(F, L, "401.00", 600, "RENT");
        testing_reports::add(F, L, "801.00", 500, "BANK");
        testing_reports::post(F, L, "03-20", "801.00", "101.00", 100);
        // The first month runs from March 16 to April 15, so this falls on its last day and April
        // 16 starts the second.
        testing_reports::post(F, L, "04-15", "401.00", "801.00", 30);
        close_month(F, L);
        testing_reports::post(F, L, "04-16", "801.00", "101.00", 70);
        testing_reports::post(F, L, "05-10", "401.00", "801.00", 20);
        close_month(F, L);
        testing_reports::post(F, L, "05-31", "801.00", "101.00", 5);
        // With two months closed, May 16 to June 15 is open, so this date lies in the month after
        // it.
        testing_reports::post(F, L, "06-20", "401.00", "801.00", 8);
        F.close();
        return "MID";
    }
    throw std::logic_error("unknown books");
}

}  // namespace kes::test_books
