// Test driver of transaction entry: makes a ledger in the current directory
// with a small chart (and optional transactions), sets the options from the
// environment and runs one routine under the scripted console.
//
//   TRANS_SCENARIO  add | add2 (ADD twice, the second after the first one's Esc)
//                   | edit | copy | delete
//   TRANS_SLOT      the transaction edited, copied or deleted
//   TRANS_CLOSED    closed months (default 2: month 3 current)
//   TRANS_OPTIONS   letters: e closed-month editing, p main account posting
//                   off, c check number required, g GST, d DD-MM dates,
//                   n DEBIT/CREDIT notation, f form reached through the
//                   TRANSACTIONS menu (F7 adds account 777.00 "ADDED"),
//                   m screen currency "#", y year closed (the flag only)
//   TRANS_GST_RATE  rate text (default "7.5"); the GST account is 900.00
//   TRANS_PRE       transactions recorded first: MM-DD|description|amount|first|second;...
//   TRANS_FILL      that many transactions of 1.00 (rent from the bank) recorded
//                   before TRANS_PRE, in one batch
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/transaction_entry.h"
#include "console/state.h"
#include "launcher/start.h"
#include "ledger/chart.h"
#include "ledger/files.h"
#include "ledger/store.h"
#include "platform/console.h"

using namespace kes;

namespace {

std::string env(const char* name, const std::string& dflt = "") {
    const char* v = std::getenv(name);
    return v ? std::string(v) : dflt;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(part);
    return out;
}

void out(const std::string& line) {
    std::ofstream f("results.txt", std::ios::app);
    f << line << "\n";
}

LedgerFiles g_files;

}  // namespace

int main() {
    Console::get().open_from_environment();
    StateBlock& s = state();
    fill_start_values(s);
    const int colours[9] = {-1, 0x17, 0x1E, 0x74, 0x30, 0x74, 0x0F, 0x30, 0x74};
    for (int i = 0; i <= 8; ++i) s.colorTable[static_cast<size_t>(i)] = static_cast<int16_t>(colours[i]);
    s.attrNormal = s.colorTable[1];
    s.attrHighlight = s.colorTable[3];

    const std::filesystem::path dir = std::filesystem::current_path();
    NewLedgerSpec spec = new_ledger_spec("TEST BOOKS", 12, 31, 26);
    create_ledger(dir, "TEST", spec, g_files, s);
    g_files.set_sync(false);
    const char* chart[][2] = {{"100", "SALES"},     {"400", "RENT"},      {"410", "SUPPLIES"},
                              {"410.1", "PAPER"},   {"450", "OLD COSTS"}, {"800", "BANK"},
                              {"810", "CASH"},      {"900", "GST PAYABLE"}};
    for (auto& a : chart) add_account(g_files, s, NewAccount{normalize_account_key(a[0]), a[1]});
    deactivate_account(g_files, s, lookup_account_key(s, "450.00"));

    s.closedMonths = static_cast<int16_t>(std::stoi(env("TRANS_CLOSED", "2")));
    derive_calendar(s);
    rewrite_header(g_files, s);

    const std::string o = env("TRANS_OPTIONS");
    auto has = [&](char c) { return o.find(c) != std::string::npos; };
    s.editClosedMonths = has('e') ? -1 : 0;
    s.mainAccountPosting = has('p') ? 0 : -1;
    s.requireCheckNumber = has('c') ? -1 : 0;
    s.gstEnabled = has('g') ? -1 : 0;
    s.gstRate = env("TRANS_GST_RATE", "7.5");
    s.gstLiabilityAccount = "900.00";
    s.dateFormatMonthFirst = has('d') ? 0 : -1;
    s.dateFormatText = has('d') ? "DD-MM" : "MM-DD";
    s.notationDebitCredit = has('n') ? -1 : 0;

    if (const int fill = std::stoi(env("TRANS_FILL", "0")); fill > 0) {
        LedgerBatch batch(g_files);
        for (int i = 0; i < fill; ++i) {
            TransactionRecord r;
            r.date = "03-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(1 + i % 28);
            r.description = "FILL";
            r.amount = 1;
            r.firstKey = "400.00";
            r.secondKey = "800.00";
            record_transaction(g_files, s, r, fiscal_day_of_date(s, r.date), false);
        }
        save_indexes(g_files, s);
        batch.commit();
    }
    for (const std::string& t : split(env("TRANS_PRE"), ';')) {
        const std::vector<std::string> f = split(t + "|", '|');
        if (f.size() < 5) continue;
        TransactionRecord r;
        r.date = f[0];
        r.description = f[1];
        r.amount = std::stod(f[2]);
        r.firstKey = f[3].empty() ? "" : normalize_account_key(f[3]);
        r.secondKey = f[4].empty() ? "" : normalize_account_key(f[4]);
        record_transaction(g_files, s, r, fiscal_day_of_date(s, r.date), false);
    }

    TransactionScreen screen;
    screen.files = &g_files;
    screen.path = "TRANSACTIONS>ADD";
    screen.viaTransactionsMenu = has('f');
    screen.addAccounts = [](const std::string& place, const std::string& number) {
        out("accounts " + place + " " + number);
        add_account(g_files, state(), NewAccount{"777.00", "ADDED"});
    };

    const std::string scenario = env("TRANS_SCENARIO", "add");
    const int slot = std::stoi(env("TRANS_SLOT", "0"));
    if (has('m')) s.currencyScreenChar = "#";
    if (has('y')) s.yearClosed = -1;
    if (scenario == "add" || scenario == "add2") {
        add_transactions(screen);
        out("add done");
        if (scenario == "add2") {
            add_transactions(screen);
            out("add done");
        }
    } else if (scenario == "edit") {
        screen.path = "TRANSACTIONS>REVIEW & EDIT";
        const EditOutcome e = edit_transaction(screen, slot);
        out("edit " + std::to_string(e.lastSlot) + " " + std::to_string(e.changed));
    } else if (scenario == "copy") {
        screen.path = "TRANSACTIONS>REVIEW & EDIT";
        out(std::string("copy ") + (copy_transaction(screen, slot) ? "1" : "0"));
    } else if (scenario == "delete") {
        out(std::string("delete ") + (delete_transaction_entry(screen, slot, 10) ? "1" : "0"));
    }
    for (;;) Console::get().read_key(-1);  // the end of the script ends the run
    return 0;
}
