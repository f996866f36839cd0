// Test driver of the accounts module: prepares the state block as the
// launcher and the main module leave it (tables, colours, an open ledger),
// optionally builds a ledger from ACC_SETUP, then runs the module frame
// under the scripted console with mainMenuChoice = ACC_CHOICE.
//
// ACC_SETUP: operations separated by ';'
//   new                      create ledger HOME in C:\BOOKS (calendar year 1993)
//   acct,KEY,DESC,AMOUNT     add an account (budgets spread evenly from month 1)
//   close,N                  N months closed (only before any transaction)
//   tx,MM-DD,FIRST,SECOND,A[,DESC[,CHECK]]
//                            record a transaction (closed months allowed;
//                            description "TEST" unless given)
// ACC_OPTIONS: letters: d DEBIT/CREDIT notation, e closed-month editing,
//   y year closed (the flag only, after the setup), n printer port NONE,
//   m screen currency "#"
// Afterwards the index files are saved as the program before this one saves
// them on its way out, so the module starts with both change flags clear.
// Without "new" the ledger C:\BOOKS\HOME is read into the state block as the
// main module leaves it, and the module opens the files itself: what the run
// writes is only what the module writes.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/budget.h"
#include "accounts/frame.h"
#include "accounts/module.h"
#include "console/program.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/trap.h"
#include "launcher/start.h"
#include "ledger/chart.h"
#include "ledger/store.h"
#include "platform/console.h"
#include "platform/dos.h"

using namespace kes;

namespace {

std::string env(const char* name, const std::string& dflt = "") {
    const char* v = std::getenv(name);
    return v ? std::string(v) : dflt;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep)) out.push_back(part);
    return out;
}

void prepare_state() {
    StateBlock& s = state();
    fill_start_values(s);
    const int16_t c[9] = {-1, 0x17, 0x1E, 0x74, 0x30, 0x74, 0x0F, 0x74, 0x47};
    for (int i = 0; i <= 8; ++i) s.colorTable[static_cast<std::size_t>(i)] = c[i];
    s.attrNormal = s.colorTable[1];
    s.attrHighlight = s.colorTable[3];
    s.currentDrive = static_cast<int16_t>(get_drive() + 1);
    s.homeDir = current_path();
    s.mainMenuReached = -1;
    const std::string o = env("ACC_OPTIONS");
    if (o.find('d') != std::string::npos) s.notationDebitCredit = -1;
    if (o.find('e') != std::string::npos) s.editClosedMonths = -1;
    if (o.find('n') != std::string::npos) s.printerType = 3;
    if (o.find('m') != std::string::npos) s.currencyScreenChar = "#";
}

void setup_ledger() {
    StateBlock& s = state();
    LedgerFiles& F = ledger_files();
    const fs::path dir = dos_current_host_dir() / "BOOKS";
    const std::vector<std::string> ops = split(env("ACC_SETUP"), ';');
    for (const std::string& op : ops) {
        const auto f = split(op, ',');
        if (f.empty()) continue;
        if (f[0] == "new") {
            fs::create_directories(dir);
            create_ledger(dir, "HOME", new_ledger_spec("HOUSEHOLD ACCOUNTS", 12, 31, 93), F, s);
        } else if (!F.is_open()) {
            open_ledger_files(dir, "HOME", F, s);
        }
        if (f[0] == "acct") {
            NewAccount a;
            a.key = normalize_account_key(f[1]);
            a.description = f[2];
            a.amount = std::atof(f[3].c_str());
            if (is_income_or_expense(category_of_number(s, account_number_of_key(a.key)))) {
                PendingAmounts p;
                spread_annual_budget(p, a.amount, 1);
                a.monthly = p.months;
            }
            add_account(F, s, a);
        } else if (f[0] == "close") {
            s.closedMonths = static_cast<int16_t>(std::atoi(f[1].c_str()));
            derive_calendar(s);
            rewrite_header(F, s);
        } else if (f[0] == "tx") {
            TransactionRecord t;
            t.date = f[1];
            t.firstKey = f[2].empty() ? "" : normalize_account_key(f[2]);
            t.secondKey = f[3].empty() ? "" : normalize_account_key(f[3]);
            t.amount = std::atof(f[4].c_str());
            t.description = f.size() > 5 ? f[5] : "TEST";
            if (f.size() > 6) t.checkNumber = std::atof(f[6].c_str());
            record_transaction(F, s, t, fiscal_day_of_date(s, f[1]), true);
        }
    }
    if (F.is_open()) {
        save_indexes(F, s);
    } else {
        OpenOptions o;
        o.readOnly = true;
        open_ledger_files(dir, "HOME", F, s, o);
        F.close();
    }
    if (env("ACC_OPTIONS").find('y') != std::string::npos) s.yearClosed = -1;
    change_drive_and_dir(s.homeDir);
}

}  // namespace

int main() {
    Console::get().open_from_environment();
    prepare_state();
    install_error_trap("KESTRLC2.OVL", TrapForm::Accounts);
    on_close_all_files([] { ledger_files().close(); });
    run_trapped(
        [] {
            setup_ledger();
            state().mainMenuChoice = std::stof(env("ACC_CHOICE", "8"));
            run_accounts_module();
        },
        [](int context) { resume_accounts_module(context); });
    return 0;
}
