// The open ledger's part of the state block: identity, calendar and the
// in-memory account and transaction indexes. The state block (console/state.h)
// derives from this struct so every program sees these fields by name.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace kes {

constexpr int kMaxAccounts = 300;
constexpr int kMaxTransactions = 1200;

// Arrays are indexed from 1 like the records they describe; element 0 is unused.
struct OpenLedger {
    // account index: number (main*100+sub), AccountRecord number per entry
    std::array<float, kMaxAccounts + 1> accountNumbers{};
    std::array<int16_t, kMaxAccounts + 1> accountRecords{};
    // per AccountRecord number (5..304 -> element record-4): signed newest link
    std::array<int16_t, kMaxAccounts + 1> accountNewest{};
    // transaction index: fiscal day per slot, and per chain slot 1..3 the
    // older link (transactionLinks) and newer link (transactionBackLinks)
    std::array<int16_t, kMaxTransactions + 1> transactionDays{};
    std::array<std::array<int16_t, kMaxTransactions + 1>, 4> transactionLinks{};
    std::array<std::array<int16_t, kMaxTransactions + 1>, 4> transactionBackLinks{};
    std::array<int16_t, 5> categoryFirst{};
    std::array<int16_t, 5> categoryLast{};
    std::array<int16_t, 5> categoryStart{0, 100, 400, 800, 900};
    std::array<int16_t, 5> categoryEnd{0, 399, 799, 899, 999};
    int16_t accountCount = 0;
    int16_t transactionSlots = 0;
    int16_t currentMonth = 1;
    float yearClosed = 0;
    int16_t newestTransaction = 0;
    int16_t newestTransactionDay = 0;
    int16_t currentMonthEnd = 0;
    float nextMonthEnd = 0;
    float currentMonthStart = 0;
    int16_t fiscalStartDay = 1;
    int16_t daysInYear = 365;
    double ledgerBalance = 0;
    std::string ledgerFile = "NONE";
    std::string ledgerTitle;
    std::string yearLabel;
    std::string ledgerDir;
    std::string ledgerName;
    std::string homeDir;
    int16_t currentDrive = 3;
    // change flags of the two index files since their last save
    int16_t accountsChanged = 0;
    int16_t transactionsChanged = 0;
    // header values kept in memory (header offsets in brackets); written
    // back with every header rewrite.
    std::array<int16_t, 14> monthEnds{};      // [133] fiscal month ends 1..13
    std::array<int16_t, 14> digitOverflow{};  // [93] months 1..13
    int16_t closedMonths = 0;                 // [55]
    int16_t februaryDays = 28;                // [91] this fiscal year's February
    int16_t februaryDifference = 0;           // [123]
    int16_t formatVersion = 245;              // [169]
    int16_t oldestTransaction = 0;            // [159] tail of the date chain
    int16_t transactionFreeHead = 0;          // [165]
    int16_t budgetCount = 0;                  // [167]
    int16_t budgetFreeHead = 0;               // [171]
    int16_t longestDescription = 0;           // [161]
};

// Calls f(name, field) for every field, in a fixed order. The hand-over
// serialiser and the tests use it, so a field added above must be added here.
template <class L, class F>
void visit_fields(L& l, F&& f) {
    f("accountNumbers", l.accountNumbers);
    f("accountRecords", l.accountRecords);
    f("accountNewest", l.accountNewest);
    f("transactionDays", l.transactionDays);
    f("transactionLinks", l.transactionLinks);
    f("transactionBackLinks", l.transactionBackLinks);
    f("categoryFirst", l.categoryFirst);
    f("categoryLast", l.categoryLast);
    f("categoryStart", l.categoryStart);
    f("categoryEnd", l.categoryEnd);
    f("accountCount", l.accountCount);
    f("transactionSlots", l.transactionSlots);
    f("currentMonth", l.currentMonth);
    f("yearClosed", l.yearClosed);
    f("newestTransaction", l.newestTransaction);
    f("newestTransactionDay", l.newestTransactionDay);
    f("currentMonthEnd", l.currentMonthEnd);
    f("nextMonthEnd", l.nextMonthEnd);
    f("currentMonthStart", l.currentMonthStart);
    f("fiscalStartDay", l.fiscalStartDay);
    f("daysInYear", l.daysInYear);
    f("ledgerBalance", l.ledgerBalance);
    f("ledgerFile", l.ledgerFile);
    f("ledgerTitle", l.ledgerTitle);
    f("yearLabel", l.yearLabel);
    f("ledgerDir", l.ledgerDir);
    f("ledgerName", l.ledgerName);
    f("homeDir", l.homeDir);
    f("currentDrive", l.currentDrive);
    f("accountsChanged", l.accountsChanged);
    f("transactionsChanged", l.transactionsChanged);
    f("monthEnds", l.monthEnds);
    f("digitOverflow", l.digitOverflow);
    f("closedMonths", l.closedMonths);
    f("februaryDays", l.februaryDays);
    f("februaryDifference", l.februaryDifference);
    f("formatVersion", l.formatVersion);
    f("oldestTransaction", l.oldestTransaction);
    f("transactionFreeHead", l.transactionFreeHead);
    f("budgetCount", l.budgetCount);
    f("budgetFreeHead", l.budgetFreeHead);
    f("longestDescription", l.longestDescription);
}

// True when every count and index of l lies within the arrays and files
// it points into (state received from elsewhere is checked before use);
// else false, with the first value out of range in why.
bool open_ledger_in_range(const OpenLedger& l, std::string* why = nullptr);

}  // namespace kes
