/*
 * Copies an open ledger's chart of accounts into memory as new header, account and budget records,
 * then writes the lot as a new ledger set. The target is checked before anything is built. Records
 * 1 to 4 are the categories and kept accounts follow in index order; budget records 1 and 2 are
 * category totals and accounts take theirs from 3 on. One walk over the index both creates the
 * records and keeps the totals right, taking a dropped sub-account's budget out of its main
 * account. The caller's hooks run during the building, before the first write, and install() must
 * come last.
 */
#include "ledger/chart_copy.h"

#include <stdexcept>
#include <vector>

#include "ledger/chart.h"
#include "ledger/index.h"
#include "ledger/money.h"
#include "ledger/newset.h"
#include "platform/errors.h"
#include "platform/hostfs.h"

namespace kes {

namespace {

// Asks the file system whether both paths reach one directory, so spelling and links don't matter.
// A path that can't be examined, such as one that doesn't exist, counts as different.
bool same_directory(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

}  // namespace

bool names_own_ledger(const LedgerFiles& F, const fs::path& dir, const std::string& name) {
    return upper_ascii(name) == upper_ascii(F.name()) && same_directory(dir, F.dir());
}

ChartCopyResult write_chart_copy(const LedgerFiles& F, const OpenLedger& L, const fs::path& dir,
                                 const std::string& name, const ChartCopyOptions& o) {
    const std::string base = upper_ascii(name);
    // This refusal comes before the recovery below, so nothing is recovered in the directory when
    // the target is the open ledger itself.
    if (names_own_ledger(F, dir, name))
        throw std::invalid_argument("a chart cannot be copied onto its own ledger");
    recover_new_ledger_sets(dir);  // a set a stopped run left complete counts
    if (ledger_name_taken(dir, base))
        throw std::invalid_argument("ledger " + base + " already exists in " + dir.string());

    // the whole new ledger in memory first: records in file order
    ChartCopyResult res;
    LedgerHeader h;
    h.title = "<copy>";
    std::vector<AccountRecord> records;  // records 1.. of the account file
    std::vector<BudgetRecord> budgets;   // records 1.. of the budget file
    OpenLedger N;
    N.categoryStart = L.categoryStart;
    N.categoryEnd = L.categoryEnd;
    // The categories go in first so that category c lies at records[c - 1], where its total is
    // stored after its accounts are walked. Income and expense also get budgets[c - 1] for their
    // monthly totals.
    for (int c = 1; c <= 4; ++c) {
        const AccountRecord src = F.read_account(c);
        CategoryRecord cr;
        cr.key = src.key;
        cr.description = src.description;
        cr.activeFrom = 0;
        cr.budgetRecord = static_cast<int16_t>(is_income_or_expense(c) ? c : 0);
        cr.categoryDigit = ' ';
        records.push_back(cr);
        if (is_income_or_expense(c)) {
            BudgetRecord total;
            total.key = src.key;
            total.owner = static_cast<int16_t>(c);
            budgets.push_back(total);
        }
    }
    int pos = 0;
    for (int c = 1; c <= 4; ++c) {
        double categoryAmount = 0;
        int mainAt = -1, mainBudgetAt = -1, mainNumber = -1;  // the last main account written
        const int first = L.categoryFirst[c], last = L.categoryLast[c];
        // An empty category has first position 0, and the first > 0 test then skips the loop.
        for (int p = first; first > 0 && p <= last; ++p) {
            const AccountRecord src = F.read_account(std::abs(L.accountRecords[p]));
            const bool dropped = src.inactiveMonth != 0;
            if (o.progress) o.progress(src, dropped);
            if (dropped) {
                ++res.dropped;
                // its main account carries its budget: the share leaves with it
                const int number = index_number_at(L, p);
                // Only a sub-account of the last main account written gives its share back.
                // Dropped 12305 matches main 12300, since both give 123. If 12300 was dropped too,
                // mainNumber is still an earlier one, say 12200, and nothing is taken off.
                if (o.copyBudgets && is_income_or_expense(c) && mainAt >= 0 && !is_main_account(number) &&
                    number / 100 == mainNumber / 100) {
                    records[static_cast<std::size_t>(mainAt)].budgetOrOpening =
                        add_cents(records[static_cast<std::size_t>(mainAt)].budgetOrOpening, -src.budgetOrOpening);
                    categoryAmount = add_cents(categoryAmount, -src.budgetOrOpening);
                    // Budget records below 3 are the category totals, so a number there is not an
                    // account's own budget.
                    if (src.budgetRecord >= 3 && src.budgetRecord <= L.budgetCount) {
                        const BudgetRecord sb = F.read_budget(src.budgetRecord);
                        for (int m = 1; m <= 12; ++m)
                            for (const int at : {mainBudgetAt, c - 1})
                                budgets[static_cast<std::size_t>(at)].budget[m] =
                                    add_cents(budgets[static_cast<std::size_t>(at)].budget[m], -sb.budget[m]);
                    }
                }
                continue;
            }
            // The vector starts at 0 and record numbers at 1: with only the four categories
            // present, the first account becomes record 5.
            const int record = static_cast<int>(records.size()) + 1;
            AccountRecord a;
            a.key = src.key;
            a.description = src.description;
            a.categoryDigit = src.categoryDigit;
            a.activeFrom = 1;
            BudgetRecord b;
            if (is_income_or_expense(c)) {
                b.key = src.key;
                b.owner = static_cast<int16_t>(record);
                if (o.copyBudgets) {
                    a.budgetOrOpening = src.budgetOrOpening;
                    if (src.budgetRecord >= 3 && src.budgetRecord <= L.budgetCount) {
                        const BudgetRecord sb = F.read_budget(src.budgetRecord);
                        for (int m = 1; m <= 12; ++m) b.budget[m] = sb.budget[m];
                    }
                }
                budgets.push_back(b);
                // The size is read after the push, so it is the 1-based number of the record just
                // added. The first such account gets 3.
                a.budgetRecord = static_cast<int16_t>(budgets.size());
            }
            if (o.adjust_account) o.adjust_account(src, a);
            const int number = index_number_at(L, p);
            if (is_main_account(number)) {
                // The account is not pushed yet, so the size is its coming index. Its budget
                // already is, hence the minus one in the next line.
                mainAt = static_cast<int>(records.size());
                mainBudgetAt = is_income_or_expense(c) ? static_cast<int>(budgets.size()) - 1 : -1;
                mainNumber = number;
                // a main account carries its sub-accounts' amounts: the
                // category totals count main accounts only
                categoryAmount = add_cents(categoryAmount, a.budgetOrOpening);
                if (is_income_or_expense(c))
                    for (int m = 1; m <= 12; ++m)
                        budgets[static_cast<std::size_t>(c - 1)].budget[m] =
                            add_cents(budgets[static_cast<std::size_t>(c - 1)].budget[m], b.budget[m]);
            }
            records.push_back(a);
            ++pos;
            N.accountNumbers[pos] = static_cast<float>(number);
            N.accountRecords[pos] = static_cast<int16_t>(record);
            // The first position is set once and the last moves with each kept account. A category
            // with none kept stays at 0 and 0.
            if (N.categoryFirst[c] == 0) N.categoryFirst[c] = static_cast<int16_t>(pos);
            N.categoryLast[c] = static_cast<int16_t>(pos);
        }
        records[static_cast<std::size_t>(c - 1)].budgetOrOpening = categoryAmount;
    }
    N.accountCount = static_cast<int16_t>(pos);
    for (int c = 1; c <= 4; ++c) {
        h.categoryLow[c] = L.categoryStart[c];
        h.categoryHigh[c] = L.categoryEnd[c];
        h.categoryFirst[c] = N.categoryFirst[c];
        h.categoryLast[c] = N.categoryLast[c];
    }
    h.longestDescription = L.longestDescription;
    h.accountEntries = N.accountCount;
    // No transaction slots and no spare budget records exist yet, so both free lists start empty.
    h.transactionFreeHead = 0;
    h.budgetCount = static_cast<int16_t>(budgets.size());
    h.formatVersion = L.formatVersion;
    h.budgetFreeHead = 0;
    if (o.finish_header) o.finish_header(h);
    res.accounts = N.accountCount;
    res.budgetRecords = static_cast<int>(budgets.size());

    // written whole where no listing looks, put in place at the end
    NewLedgerSet set(dir, base, o.sync);
    LedgerFiles& W = set.files();
    W.write_header(h, true);
    // Vector index i becomes record i + 1, which matches the numbers already stored in the index,
    // the budget owners and the budget links.
    for (std::size_t i = 0; i < records.size(); ++i) W.write_account(static_cast<int>(i) + 1, records[i]);
    for (std::size_t i = 0; i < budgets.size(); ++i) W.write_budget(static_cast<int>(i) + 1, budgets[i]);
    W.write_text(LedgerFile::AccountIndex, format_account_index(N));
    W.write_text(LedgerFile::TransactionIndex, "");
    set.install();
    return res;
}

}  // namespace kes
