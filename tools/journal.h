// A ledger written as a plain-text journal that hledger and ledger read
// without options: the chart as account directives, the opening amounts,
// any purged months as one brought-forward entry, then every transaction.
#pragma once
#include <string>
#include <vector>

#include "ledger/files.h"
#include "ledger/ledger_state.h"

namespace kes {

struct JournalOptions {
    std::string commodity;  // UTF-8 currency symbol; empty: plain numbers
};

// The journal of the ledger open in F and L.
std::string ledger_journal(const LedgerFiles& F, const OpenLedger& L, const JournalOptions& options = {});

// The account name of live position pos: "Assets:801.00 BANK", a
// sub-account under its main account ("Assets:801.00 BANK:801.01 SAVINGS").
std::string journal_account_name(const LedgerFiles& F, const OpenLedger& L, int pos);

// An amount in the journal's form: two decimals, the commodity before it
// ("$-12.50", or "\"AB C\"12.50" for a symbol the tools would misread).
std::string journal_amount(int64_t cents, const std::string& commodity);

// The declaration of the commodity ("commodity $" with its display format),
// which the tools' strict checks ask for.
std::string commodity_directive(const std::string& commodity);

}  // namespace kes

namespace kes {

// Several ledgers, oldest first, as one journal: each later year opens with
// one carry-over entry that takes the earlier year's closing balances to its
// own opening balances (last year's income and expense closed), and
// transactions carried into the later ledger are written there only.
struct YearsJournal {
    std::string text;
    // accounts whose opening balance in a later year is not what the
    // earlier year closed with: "fiscal year 1994 opens 801.00 BANK with ..."
    std::vector<std::string> differences;
};
struct JournalLedger {
    const LedgerFiles* files;
    const OpenLedger* ledger;
};
YearsJournal years_journal(const std::vector<JournalLedger>& ledgers, const JournalOptions& options = {});

}  // namespace kes
