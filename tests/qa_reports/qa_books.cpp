/*
 * Creates a chosen kind of ledger in a directory and returns its name; callers get no open files,
 * since whatever is opened here is closed before the return.
 */
#include "tests/qa_reports/qa_books.h"

#include <stdexcept>

#include "ledger/close.h"
#include "ledger/files.h"
#include "ledger/ledger_state.h"
#include "ledger/store.h"
#include "tests/reports/ledger_builder.h"
#include "tools/demo.h"

namespace kes::qa {

std::string make_books(const std::filesystem::path& dir, Books kind) {
    LedgerFiles F;
    OpenLedger L;
    switch (kind) {
    case Books::Demo:
        make_demo_ledger(dir, false);
        return "DEMO";
    case Books::DemoYearClosed: {
        make_demo_ledger(dir, false);
        // The demo builder is not given F and L, so its ledger has to be opened before months can
        // be closed.
        open_ledger_files(dir, "DEMO", F, L, OpenOptions{.sync = false});
        // The condition does the work: it closes at least one month and stops after the close that
        // reports the year closed.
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
        testing_reports::add(F, L, "801.00", "BANK", 250);
        testing_reports::post(F, L, "01-10", "801.00", "", 40);
        F.close();
        return "ONE";
    case Books::Big:
        testing_reports::make_big_ledger(dir, F, L, 7);
        F.close();
        return "BIG";
    }
    // Every case returns, so only a value matching no case gets here.
    throw std::logic_error("unknown books");
}

}  // namespace kes::qa
