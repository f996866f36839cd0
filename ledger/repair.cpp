#include "ledger/repair.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ledger/calendar.h"
#include "ledger/chart.h"
#include "ledger/index.h"
#include "ledger/money.h"
#include "ledger/purged.h"
#include "ledger/store.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/hostfs.h"

namespace kes {

namespace {

std::string money_text(double v) {
    if (!(std::fabs(v) < 1e13)) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }
    return cents_text(to_cents(v));
}
// An amount the records can hold as money: finite, well inside the range
// the formats print.
bool plausible_money(double v) { return std::fabs(v) < 1e11; }

// A text field as the report shows it: printable characters only.
std::string shown(const std::string& s) {
    std::string t;
    for (unsigned char c : s) t += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    return t;
}

// A default SlotInfo stands for a slot without a usable transaction. Assigning one to a slot drops
// its day and both of its account sides together.
struct SlotInfo {
    bool live = false;
    int day = 0;
    int side[3] = {0, 0, 0};  // [1], [2]: live position of the account on that side
};

// Links of one slot in three chains, with index 0 unused. Chain 1 is the date chain, or the free
// list for a free slot; chain 2 follows the account on the first side and chain 3 the one on the
// second. Links in chains 2 and 3 are signed: a positive one goes on in chain 2 of the slot it
// names, a negative one in chain 3.
struct Links {
    int older[4] = {0, 0, 0, 0};
    int newer[4] = {0, 0, 0, 0};
};

// Gives the day and the three older,newer pairs. plan_repair also compares these texts to decide
// whether a slot changed, so every number of the slot has to appear here.
std::string tri_slot_text(int day, const Links& l) {
    std::string s = std::to_string(day);
    for (int k = 1; k <= 3; ++k) s += " " + std::to_string(l.older[k]) + "," + std::to_string(l.newer[k]);
    return s;
}

// The stored value where it already holds the same cents (its bytes stay as
// they are), else the new one.
double same_cents_or(double stored, double wanted) {
    return plausible_money(stored) && plausible_money(wanted) && to_cents(stored) == to_cents(wanted) ? stored : wanted;
}

bool valid_ranges(const std::array<int16_t, 5>& low, const std::array<int16_t, 5>& high) {
    for (int c = 1; c <= 4; ++c)
        if (low[c] < 1 || high[c] > 999 || low[c] > high[c] || (c > 1 && low[c] <= high[c - 1])) return false;
    return true;
}

// The repair, one step per part of the ledger; each step reads what the
// steps before it settled. run() lists them in order.
class Planner {
public:
    explicit Planner(const LedgerFiles& files) : F(files) {}

    RepairPlan run() {
        read_or_rebuild_the_header();
        rebuild_the_calendar();
        measure_the_files();
        read_the_old_indexes();
        read_the_account_records();
        settle_the_account_keys();
        rebuild_the_category_ranges();
        choose_the_live_accounts();
        read_the_transactions();
        recover_accounts_named_by_transactions();
        build_the_account_index();
        place_the_transactions();
        count_the_closed_months();
        link_the_date_and_account_chains();
        rebuild_the_free_list();
        copy_the_chains_into_the_state();
        post_the_transactions();
        rebuild_the_budgets();
        rebuild_the_account_records();
        rebuild_the_category_records();
        rebuild_the_header();
        rebuild_the_account_index_file();
        rebuild_the_transaction_index_file();
        P.state = N;
        return std::move(P);
    }

private:
    const LedgerFiles& F;
    RepairPlan P;
    void change(const std::string& s) { P.changes.push_back(s); }
    void lost(const std::string& s) { P.unreadable.push_back(s); }
    std::string file_name(LedgerFile f) const { return F.path_of(f).filename().string(); }

    // header and calendar
    bool headerMissing = false;
    bool calendarChanged = false;  // the repair changed the header's calendar
    MonthEndTable calendarEnds{};      // the month ends the opening date gives (what every open uses)
    LedgerHeader old, h;
    OpenLedger N;
    int closed = 0;

    // file sizes
    int acdCount = 0, bugCount = 0, trdCount = 0;
    bool categoriesMissing = false, budgetsMissing = false;

    // the old indexes
    std::vector<AciEntry> oldAci;
    bool oldAciRead = false;
    std::string aciFault;
    std::vector<TriSlot> oldTri;
    bool oldTriRead = false;
    std::string triFault;

    // the chart
    std::vector<AccountRecord> acd;     // records 1..acd.size()-1, recovered ones included
    std::vector<char> acdNew;           // a record the repair makes
    std::vector<std::string> keyOf;     // the key each account record stands for ("" none, "DELETE")
    std::vector<char> keyRebuilt;
    struct Live { int number; int record; };
    std::vector<Live> live;
    std::vector<int> recyclable;
    std::set<int> droppedAccounts;
    std::map<std::string, int> recordOfKey;
    int liveCount = 0;
    std::vector<int> catOf;

    // the transactions
    std::vector<TransactionRecord> trd;
    std::vector<SlotInfo> slot;
    std::vector<int> droppedSlots;
    bool oldFreeListBroken = true;  // the old index's free slots are not those of the header's free list
    std::vector<int> order;  // live slots, oldest first
    std::vector<Links> links;
    std::vector<int> oldestLinkOf;

    // the postings
    struct Expect {
        int64_t cur = 0, later = 0;
        int openCount = 0, closedCount = 0;
        int earliest = 99;
    };
    std::vector<Expect> ex;
    std::vector<AccountHistory> history;
    PurgedMonths purged;
    int64_t catMonth[5][14] = {};
    int64_t ledgerMonth[14] = {};

    // budgets
    int budgetCount = 0;
    std::vector<BudgetRecord> bug, newBug;
    std::vector<int> budgetOf;
    std::vector<double> amountOf;  // each live account's annual budget or opening balance as repaired

    // --- the header: what the calendar and the chart rest on ------------------
    void read_or_rebuild_the_header() {
        if (F.record_count(LedgerFile::Header) < 1) {
            headerMissing = true;
            const std::string what = F.file_size(LedgerFile::Header) == 0 ? "empty" : "shorter than one record";
            change(file_name(LedgerFile::Header) + ": the ledger header is " + what +
                   "; it is rebuilt from the other files, and its title, year end and opening date are guessed"
                   " (check them in LEDGER DATA)");
            old = LedgerHeader{};
            h = old;
            h.title = "RECOVERED LEDGER";
            h.formatVersion = kFormatVersionCheck8;
            h.closedMonths = -1;  // worked out from the accounts below
            const OpenLedger standard;  // the usual ranges, fitted to the accounts below
            for (int c = 1; c <= 4; ++c) {
                h.categoryLow[c] = standard.categoryStart[c];
                h.categoryHigh[c] = standard.categoryEnd[c];
            }
            return;
        }
        old = F.read_header();
        h = old;
        {
            bool titled = false;  // the open takes a header without a title byte for no ledger at all
            for (char c : get_bytes(old.raw.bytes.data(), header_field::title)) titled |= c != 0;
            if (!titled) {
                h.title = "RECOVERED LEDGER";
                change("header: the ledger title is blank; set to \"RECOVERED LEDGER\" (change it in LEDGER DATA)");
            }
        }
        if (h.formatVersion > kFormatVersionCheck8)
            throw RepairImpossible("the ledger is of format version " + std::to_string(h.formatVersion) +
                                   ", newer than this program knows; repair it with the program that wrote it");
        if (trim_right(h.title) == "<copy>")
            throw RepairImpossible("the ledger is a copied chart that has not been set up yet; open it in KESTREL first");
        if (h.formatVersion < kFormatVersionMinimum) {  // a version no ledger of this program has
            change("header: format version " + std::to_string(h.formatVersion) + " -> " +
                   std::to_string(kFormatVersionCheck8));
            h.formatVersion = kFormatVersionCheck8;
        }
    }

    // The year's first month for a ledger without a header: the calendar
    // month whose postings on file best match the category totals of each
    // fiscal month; the year from the files' dates.
    FiscalYear guess_the_fiscal_year() {
        const int acdRecords = std::max(0, F.record_count(LedgerFile::Accounts));
        const int trdRecords = std::min(kMaxTransactions, std::max(0, F.record_count(LedgerFile::Transactions)));
        std::vector<AccountRecord> cats;
        for (int c = 1; c <= 4 && c <= acdRecords; ++c) cats.push_back(F.read_account(c));
        std::map<std::string, int> catOfKey;
        for (int r = kFirstAccountRecord; r <= acdRecords && r <= kLastAccountRecord; ++r) {
            const AccountRecord a = F.read_account(r);
            if (a.categoryDigit >= '1' && a.categoryDigit <= '4') catOfKey[a.key] = a.categoryDigit - '0';
        }
        int bestMonth = 1, bestScore = -1;
        for (int o = 1; o <= 12; ++o) {
            int64_t tot[5][13] = {};
            for (int r = 1; r <= trdRecords; ++r) {
                const TransactionRecord t = F.read_transaction(r);
                auto md = parse_month_day(t.date, 29);
                if (!md || !plausible_money(t.amount)) continue;
                const int fm = (md->month - o + 12) % 12 + 1;
                for (int side = 1; side <= 2; ++side) {
                    auto it = catOfKey.find(side == 1 ? t.firstKey : t.secondKey);
                    if (it != catOfKey.end()) tot[it->second][fm] += sign_of(side, it->second) * to_cents(t.amount);
                }
            }
            int score = 0;
            for (size_t c = 1; c <= cats.size(); ++c)
                for (int m = 1; m <= 12; ++m)
                    if (tot[c][m] != 0 && plausible_money(cats[c - 1].monthEnd[m]) && to_cents(cats[c - 1].monthEnd[m]) == tot[c][m])
                        ++score;
            if (score > bestScore) { bestScore = score; bestMonth = o; }
        }
        // the fiscal year that holds the last time the files were written
        struct stat st {};
        time_t when = std::time(nullptr);
        if (::stat(F.path_of(LedgerFile::Accounts).c_str(), &st) == 0) when = st.st_mtime;
        struct tm tmv {};
        localtime_r(&when, &tmv);
        int endYear = tmv.tm_year + 1900;
        if (bestMonth > 1 && tmv.tm_mon + 1 >= bestMonth) ++endYear;
        const int endMonth = bestMonth == 1 ? 12 : bestMonth - 1;
        const int yy = endYear % 100;
        const int endDay = days_in_months(february_of_year(endMonth >= 2 ? yy : (yy + 99) % 100))[endMonth];
        return fiscal_year_from_year_end(endMonth, endDay, yy);
    }

    // February's length, the opening date, the fiscal start day and the
    // month-end table follow from the year end; the opening date stands in
    // for a year end that cannot be read.
    void rebuild_the_calendar() {
        std::optional<FiscalYear> fy;
        if (headerMissing) {
            fy = guess_the_fiscal_year();
            h.yearEnd = fy->yearEndText;
            h.yearLabel = fy->yearLabel;
            change("header: year end set to " + fy->yearEndText + " from the months of the transactions on file");
        } else if (auto ye = parse_month_day(h.yearEnd.substr(0, 5), 29); ye && h.yearEnd.size() == 8 &&
                   std::isdigit(static_cast<unsigned char>(h.yearEnd[6])) &&
                   std::isdigit(static_cast<unsigned char>(h.yearEnd[7]))) {
            const int yy = std::atoi(h.yearEnd.substr(6, 2).c_str());
            const FiscalYear f = fiscal_year_from_year_end(ye->month, ye->day, yy);
            if (ye->month != 2 || ye->day <= days_in_months(f.febDays)[2]) fy = f;
        }
        const auto od = parse_month_day(h.openingDate.substr(0, 5), h.februaryDays);
        const bool febOk = h.februaryDays == 28 || h.februaryDays == 29;
        const bool febDiffOk = h.februaryDifference >= -1 && h.februaryDifference <= 1;
        const bool openingOk = od && h.openingDate.size() == 8 && febOk;
        // the year end decides where it and the header's own calendar differ
        // and the year end agrees with the opening date, or the header's is unreadable
        const bool fromYearEnd = fy && (!febOk || !febDiffOk || !openingOk || fy->openingText == h.openingDate);
        if (fromYearEnd) {
            if (h.februaryDays != fy->febDays) {
                change("header: February length " + std::to_string(h.februaryDays) + " -> " + std::to_string(fy->febDays) +
                       " (from the year end " + h.yearEnd + ")");
                h.februaryDays = static_cast<int16_t>(fy->febDays);
            }
            if (h.februaryDifference != fy->febDiff) {
                change("header: February difference " + std::to_string(h.februaryDifference) + " -> " +
                       std::to_string(fy->febDiff) + " (from the year end " + h.yearEnd + ")");
                h.februaryDifference = static_cast<int16_t>(fy->febDiff);
            }
            if (h.openingDate != fy->openingText) {
                change("header: opening date '" + shown(h.openingDate) + "' -> " + fy->openingText + " (from the year end " +
                       h.yearEnd + ")");
                h.openingDate = fy->openingText;
            }
        } else if (!febOk || !febDiffOk || !openingOk) {
            // neither the year end nor the calendar reads: the year is guessed
            // as for a lost header
            const FiscalYear g = guess_the_fiscal_year();
            change("header: neither the year end '" + shown(h.yearEnd) + "' nor the opening date '" + shown(h.openingDate) +
                   "' can be read; year end set to " + g.yearEndText +
                   " from the months of the transactions on file (check it in LEDGER DATA)");
            h.yearEnd = g.yearEndText;
            h.openingDate = g.openingText;
            h.februaryDays = static_cast<int16_t>(g.febDays);
            h.februaryDifference = static_cast<int16_t>(g.febDiff);
            calendarChanged = true;
        }
        const auto open = parse_month_day(h.openingDate.substr(0, 5), h.februaryDays);
        const int fsd = day_of_year(open->month, open->day, h.februaryDays);
        calendarChanged = calendarChanged || (fromYearEnd && (old.februaryDays != h.februaryDays ||
                                                             old.februaryDifference != h.februaryDifference ||
                                                             old.openingDate != h.openingDate));
        if (fsd != h.fiscalStartDay) {
            change("header: fiscal start day " + std::to_string(h.fiscalStartDay) + " -> " + std::to_string(fsd));
            h.fiscalStartDay = static_cast<int16_t>(fsd);
        }
        const MonthEndTable ends = compute_month_ends(open->month, open->day, h.februaryDays, h.februaryDifference);
        // every open computes the table from the opening date and writes it:
        // it is rewritten here only when the calendar changed
        calendarEnds = ends;
        if (ends != h.monthEnds && (calendarChanged || headerMissing)) {
            if (!headerMissing) change("header: month-end table rebuilt from the opening date " + h.openingDate);
            h.monthEnds = ends;
        }
    }

    // --- sizes and stray bytes ---------------------------------------------------
    int whole(LedgerFile f, int maxRecords, const char* what) {
        const int len = record_length(f);
        const int64_t size = F.file_size(f);
        int n = F.record_count(f);
        const std::string file = file_name(f);
        if (size % len != 0) {
            lost(file + ": the last " + std::to_string(size % len) + " bytes are part of a " + what + " record cut short");
            P.cuts.push_back({f, static_cast<int64_t>(n) * len});
        }
        if (maxRecords > 0 && n > maxRecords) {
            lost(file + ": records " + std::to_string(maxRecords + 1) + ".." + std::to_string(n) +
                 " lie beyond the most a ledger can hold");
            n = maxRecords;
            P.cuts.push_back({f, static_cast<int64_t>(n) * len});
        }
        return n;
    }

    void measure_the_files() {
        const int64_t gl = F.file_size(LedgerFile::Header);
        if (gl > kHeaderLength) {
            change(file_name(LedgerFile::Header) + ": " + std::to_string(gl - kHeaderLength) +
                   " bytes after the header removed");
            P.cuts.push_back({LedgerFile::Header, kHeaderLength});
        }
        acdCount = whole(LedgerFile::Accounts, kLastAccountRecord, "account");
        bugCount = whole(LedgerFile::Budgets, 0, "budget");
        trdCount = whole(LedgerFile::Transactions, kMaxTransactions, "transaction");
        if (acdCount < 4) {
            categoriesMissing = true;
            change(file_name(LedgerFile::Accounts) + ": " +
                   (acdCount == 0 ? std::string("empty") : "holds only " + std::to_string(acdCount) + " of the four category records") +
                   "; the accounts are rebuilt from the account index and the transactions");
        }
        if (bugCount < 2) {
            budgetsMissing = true;
            change(file_name(LedgerFile::Budgets) + ": " + (bugCount == 0 ? std::string("empty") : "shorter than two records") +
                   "; rebuilt with zero budgets");
        }
    }

    // --- the old indexes, for keys, the order of equal days and the old values --------
    void read_the_old_indexes() {
        if (auto t = F.read_text(LedgerFile::AccountIndex); !t) aciFault = "missing";
        else if (auto a = parse_account_index(*t, &aciFault)) { oldAci = *a; oldAciRead = true; }
        if (auto t = F.read_text(LedgerFile::TransactionIndex); !t) triFault = "missing";
        else if (auto a = parse_transaction_index(*t, &triFault)) { oldTri = *a; oldTriRead = true; }
        // the old free list, walked from the header: the slots it holds free
        // are trusted to be free only when it reaches every slot of day 0
        if (oldTriRead && !headerMissing) {
            const int n = static_cast<int>(oldTri.size());
            std::vector<char> seen(static_cast<size_t>(n) + 1, 0);
            int p = old.transactionFreeHead, count = 0;
            while (p > 0 && p <= n && !seen[p] && oldTri[p - 1].day == 0) { seen[p] = 1; ++count; p = oldTri[p - 1].older[0]; }
            int zero = 0;
            for (const TriSlot& t : oldTri) zero += t.day == 0;
            oldFreeListBroken = p != 0 || count != zero;
        }
    }

    void read_the_account_records() {
        const int n = categoriesMissing ? std::max(4, acdCount < kFirstAccountRecord ? 4 : acdCount) : acdCount;
        acd.assign(static_cast<size_t>(n) + 1, AccountRecord{});
        acdNew.assign(static_cast<size_t>(n) + 1, 0);
        for (int r = 1; r <= acdCount; ++r) acd[r] = F.read_account(r);
        for (int c = acdCount + 1; c <= 4; ++c) {
            acd[c] = new_category_record(c);
            acdNew[c] = 1;
        }
        // the accounts the old index names beyond the file
        if (oldAciRead)
            for (const AciEntry& e : oldAci) {
                const int r = std::abs(e.record);
                if (e.record <= 0 || r <= acdCount || r > kLastAccountRecord) continue;
                if (static_cast<size_t>(r) >= acd.size()) { acd.resize(static_cast<size_t>(r) + 1); acdNew.resize(static_cast<size_t>(r) + 1, 0); }
                acdNew[r] = 1;
            }
        for (int r = acdCount + 1; r < static_cast<int>(acd.size()); ++r) {
            if (r < kFirstAccountRecord) continue;
            AccountRecord a;
            a.key = acdNew[r] ? "" : "DELETE";
            acd[r] = a;
            if (!acdNew[r]) acdNew[r] = 1;
        }
    }

    // The key of an account record: its own where it reads as a key no other
    // record has; else the number the old account index gives that record,
    // or the account its newest transaction names.
    void settle_the_account_keys() {
        keyOf.assign(acd.size(), "");
        keyRebuilt.assign(acd.size(), 0);
        std::map<int, int> aciNumberOf;  // record -> number
        std::map<int, std::string> chainKeyOf;
        if (oldAciRead)
            for (const AciEntry& e : oldAci) {
                if (e.record <= 0) continue;
                if (e.number >= 1 && e.number <= 99999 && std::floor(e.number) == e.number)
                    aciNumberOf[e.record] = static_cast<int>(e.number);
                const int s = std::abs(e.head);
                if (s >= 1 && s <= trdCount) {
                    const TransactionRecord t = F.read_transaction(s);
                    chainKeyOf[e.record] = e.head > 0 ? t.firstKey : t.secondKey;
                }
            }
        std::map<std::string, int> claims;
        for (int r = kFirstAccountRecord; r < static_cast<int>(acd.size()); ++r)
            if (account_number_of_key(acd[r].key) > 0) ++claims[acd[r].key];
        for (int r = kFirstAccountRecord; r < static_cast<int>(acd.size()); ++r) {
            const std::string& k = acd[r].key;
            if (k == "DELETE") { keyOf[r] = "DELETE"; continue; }
            const bool readable = account_number_of_key(k) > 0;
            const bool mine = readable && (claims[k] == 1 || (aciNumberOf.count(r) && key_of_account_number(aciNumberOf[r]) == k));
            if (mine) { keyOf[r] = k; continue; }
            std::string want;
            if (aciNumberOf.count(r)) want = key_of_account_number(aciNumberOf[r]);
            else if (chainKeyOf.count(r) && account_number_of_key(chainKeyOf[r]) > 0) want = chainKeyOf[r];
            if (!want.empty() && want != k) {
                keyOf[r] = want;
                keyRebuilt[r] = 1;
                if (!acdNew[r])
                    change("account record " + std::to_string(r) + ": account number '" + shown(k) + "' -> " + want +
                           " (from the account index)");
            } else {
                keyOf[r] = readable ? k : "";
            }
        }
    }

    // Category ranges: the header's where every account lies in one;
    // otherwise rebuilt from the category each account record names.
    void rebuild_the_category_ranges() {
        auto lies_in_one = [&](int num) {
            for (int c = 1; c <= 4; ++c)
                if (num / 100 >= h.categoryLow[c] && num / 100 <= h.categoryHigh[c]) return true;
            return false;
        };
        bool fits = valid_ranges(h.categoryLow, h.categoryHigh) && h.categoryLow[4] <= 999 && h.categoryHigh[4] == 999;
        int lo[5] = {0, 1000, 1000, 1000, 1000}, hi[5] = {0, 0, 0, 0, 0};
        for (int r = kFirstAccountRecord; r < static_cast<int>(acd.size()); ++r) {
            const int num = account_number_of_key(keyOf[r]);
            if (num <= 0) continue;
            if (fits && !lies_in_one(num)) fits = false;
            const char d = acd[r].categoryDigit;
            if (d >= '1' && d <= '4') {
                lo[d - '0'] = std::min(lo[d - '0'], num / 100);
                hi[d - '0'] = std::max(hi[d - '0'], num / 100);
            }
        }
        if (fits) return;
        // 999.00 closes the chart
        hi[4] = 999;
        lo[4] = std::min(lo[4], 999);
        std::array<int16_t, 5> low = h.categoryLow, high = h.categoryHigh;
        int prevHigh = 0;
        for (int c = 1; c <= 4; ++c) {
            const int nextLow = [&] {
                for (int k = c + 1; k <= 4; ++k) if (lo[k] < 1000) return lo[k];
                return 1000;
            }();
            // the lowest number: the header's where it fits, else just above the category before
            int l = low[c];
            if (l <= prevHigh || l > lo[c] || l > 999 || l < 1) l = c == 1 ? std::min(lo[c], 100) : prevHigh + 1;
            if (c == 1 && l < 1) l = 1;
            int hgt = high[c];
            const int need = std::max(hi[c], l);
            if (c == 4) hgt = 999;
            else if (hgt < need || hgt >= nextLow) hgt = nextLow < 1000 ? std::max(need, nextLow - 1) : need;
            if (hgt >= nextLow) hgt = nextLow - 1;
            low[c] = static_cast<int16_t>(l);
            high[c] = static_cast<int16_t>(std::max(l, hgt));
            prevHigh = high[c];
        }
        if (!valid_ranges(low, high))
            throw RepairImpossible("the accounts' categories overlap: no account number ranges hold them all");
        for (int c = 1; c <= 4; ++c)
            if (low[c] != h.categoryLow[c] || high[c] != h.categoryHigh[c]) {
                if (!headerMissing)
                    change(std::string("header: account number range of ") + kCategoryNames[c] + " " +
                           std::to_string(h.categoryLow[c]) + ".." + std::to_string(h.categoryHigh[c]) + " -> " +
                           std::to_string(low[c]) + ".." + std::to_string(high[c]) +
                           " (from the categories of the accounts)");
                h.categoryLow[c] = low[c];
                h.categoryHigh[c] = high[c];
            }
    }

    void state_from_the_header() {
        state_from_header(h, N);
        N.monthEnds = calendarEnds;
        derive_calendar(N);
    }

    void choose_the_live_accounts() {
        if (h.closedMonths < 0 || h.closedMonths > 12) N.closedMonths = 0;
        {
            LedgerHeader t = h;
            if (t.closedMonths < 0 || t.closedMonths > 12) t.closedMonths = 0;
            state_from_header(t, N);
            N.monthEnds = calendarEnds;
            derive_calendar(N);
        }
        for (int r = kFirstAccountRecord; r < static_cast<int>(acd.size()); ++r) {
            AccountRecord& a = acd[r];
            if (keyOf[r] == "DELETE") { recyclable.push_back(r); continue; }
            const std::string key = keyOf[r];
            const int num = account_number_of_key(key);
            std::string why;
            if (num <= 0) why = "its account number '" + shown(a.key) + "' cannot be read or rebuilt";
            else if (category_of_number(N, num) == 0) why = "account " + key + " lies in no category";
            else if (recordOfKey.count(key)) why = "account " + key + " is also in record " + std::to_string(recordOfKey[key]);
            if (!why.empty()) {
                if (!acdNew[r]) lost("account record " + std::to_string(r) + ": " + why);
                droppedAccounts.insert(r);
                continue;
            }
            if (acdNew[r] || keyRebuilt[r]) {
                a.key = key;
                if (acdNew[r] && a.description.empty()) a.description = "RECOVERED " + key;
            }
            recordOfKey[key] = r;
            live.push_back({num, r});
        }
    }

    void read_the_transactions() {
        trd.assign(static_cast<size_t>(trdCount) + 1, TransactionRecord{});
        slot.assign(static_cast<size_t>(trdCount) + 1, SlotInfo{});
        for (int r = 1; r <= trdCount; ++r) trd[r] = F.read_transaction(r);
    }

    // what a dropped transaction was, as far as it reads
    std::string slot_words(int r) const {
        const TransactionRecord& t = trd[r];
        std::string s = "transaction slot " + std::to_string(r);
        if (parse_month_day(t.date, 29)) s += ", dated " + t.date;
        if (plausible_money(t.amount) && t.amount > 0) s += ", amount " + money_text(t.amount);
        if (!t.description.empty()) s += ", '" + shown(trim_right(t.description)) + "'";
        return s;
    }

    int new_account_record(const std::string& key) {
        // a record whose own key was lost, of the key's category, is taken
        // back with all it holds
        const int cat = category_of_number(N, account_number_of_key(key));
        for (int d : droppedAccounts) {
            if (acdNew[d] || !keyOf[d].empty() || acd[d].categoryDigit != static_cast<char>('0' + cat)) continue;
            droppedAccounts.erase(d);
            keyOf[d] = key;
            keyRebuilt[d] = 1;
            acd[d].key = key;
            recordOfKey[key] = d;
            live.push_back({account_number_of_key(key), d});
            P.unreadable.erase(std::remove_if(P.unreadable.begin(), P.unreadable.end(),
                                              [&](const std::string& u) {
                                                  return u.rfind("account record " + std::to_string(d) + ":", 0) == 0;
                                              }),
                               P.unreadable.end());
            change("account record " + std::to_string(d) + ": its account number could not be read; it is " + key +
                   ", the account of its category that transactions name and the chart lacks");
            return d;
        }
        int r = static_cast<int>(acd.size());
        for (int d : droppedAccounts) if (acdNew[d] || keyOf[d].empty()) { r = d; break; }
        if (r > kLastAccountRecord) return 0;
        if (r == static_cast<int>(acd.size())) { acd.emplace_back(); acdNew.push_back(1); keyOf.emplace_back(); keyRebuilt.push_back(0); }
        droppedAccounts.erase(r);
        AccountRecord a;
        a.key = key;
        a.description = "RECOVERED " + key;
        acd[r] = a;
        acdNew[r] = 1;
        keyOf[r] = key;
        recordOfKey[key] = r;
        live.push_back({account_number_of_key(key), r});
        change("account " + key + ": not in the chart but named by transactions; added as \"RECOVERED " + key + "\"");
        return r;
    }

    // An account named by transactions but missing from the chart (its
    // record lost) comes back as a recovered account of its category, with
    // its main account when that is missing too.
    void recover_accounts_named_by_transactions() {
        std::set<std::string> wanted;
        for (int r = 1; r <= trdCount; ++r) {
            const TransactionRecord& t = trd[r];
            if (t.date == kFreeDate || !parse_month_day(t.date, N.februaryDays)) continue;
            for (const std::string& k : {t.firstKey, t.secondKey}) {
                const int num = account_number_of_key(k);
                if (num <= 0 || category_of_number(N, num) == 0 || recordOfKey.count(k)) continue;
                wanted.insert(k);
            }
        }
        for (const std::string& k : wanted) {
            const int num = account_number_of_key(k);
            const std::string mainKey = key_of_account_number(main_number(num) * 100);
            if (!is_main_account(num) && !recordOfKey.count(mainKey)) new_account_record(mainKey);
            if (!recordOfKey.count(k)) new_account_record(k);
        }
        // a sub-account needs its main account
        for (size_t i = 0; i < live.size(); ++i) {
            const int num = live[i].number;
            const std::string mainKey = key_of_account_number(main_number(num) * 100);
            if (!is_main_account(num) && !recordOfKey.count(mainKey)) new_account_record(mainKey);
        }
        std::sort(live.begin(), live.end(), [](const Live& a, const Live& b) { return a.number < b.number; });
        if (live.size() > static_cast<size_t>(kMaxAccounts)) throw RepairImpossible("more than 300 accounts");
        for (int r : droppedAccounts) recyclable.push_back(r);
        std::sort(recyclable.begin(), recyclable.end());
        recyclable.erase(std::unique(recyclable.begin(), recyclable.end()), recyclable.end());
    }

    void build_the_account_index() {
        N.accountNumbers.fill(0);
        N.accountRecords.fill(0);
        N.accountNewest.fill(0);
        N.categoryFirst.fill(0);
        N.categoryLast.fill(0);
        int pos = 0;
        for (const Live& a : live) {
            ++pos;
            N.accountNumbers[pos] = static_cast<float>(a.number);
            N.accountRecords[pos] = static_cast<int16_t>(a.record);
            const int c = category_of_number(N, a.number);
            if (N.categoryFirst[c] == 0) N.categoryFirst[c] = static_cast<int16_t>(pos);
            N.categoryLast[c] = static_cast<int16_t>(pos);
        }
        liveCount = pos;
        for (int r : recyclable) {
            if (pos >= kMaxAccounts) break;
            ++pos;
            N.accountNumbers[pos] = 0;
            N.accountRecords[pos] = static_cast<int16_t>(-r);
        }
        N.accountCount = static_cast<int16_t>(pos);
        catOf.assign(static_cast<size_t>(liveCount) + 1, 0);
        for (int i = 1; i <= liveCount; ++i) catOf[i] = category_of_number(N, index_number_at(N, i));
    }

    // Each transaction that reads gets its accounts and its fiscal day;
    // one that does not is left out and named.
    void place_the_transactions() {
        for (int r = 1; r <= trdCount; ++r) {
            const TransactionRecord& t = trd[r];
            if (t.date == kFreeDate) continue;
            std::string why;
            auto md = parse_month_day(t.date, N.februaryDays);
            if (!md || t.date.size() != 5) why = "its date '" + shown(t.date) + "' is no date";
            else if (!(round_cents(t.amount) >= 0.01 && round_cents(t.amount) <= kMaxTransactionAmount))
                why = "its amount " + money_text(t.amount) + " is not a number of cents from 0.01 to 999999.99";
            else if (t.firstKey.empty() && t.secondKey.empty()) why = "it names no account";
            for (int side = 1; side <= 2 && why.empty(); ++side) {
                const std::string& k = side == 1 ? t.firstKey : t.secondKey;
                if (k.empty()) continue;
                const int num = account_number_of_key(k);
                if (num <= 0 || category_of_number(N, num) == 0) why = "account '" + shown(k) + "' lies in no category";
                else {
                    const int p = lookup_account_key(N, k);
                    if (p == 0) why = "account " + k + " is not in the chart";
                    else slot[r].side[side] = p;
                }
            }
            if (why.empty()) {
                // the fiscal day: the date's own, or a year on for a date after
                // the year end (what the old index says when it says one of the two)
                const int fd = fiscal_day(md->month, md->day, N.fiscalStartDay, N.februaryDays);
                const int nextYear = fd + N.daysInYear;
                int day = fd;
                const bool nextPossible = nextYear <= N.monthEnds[13];
                const int oldDay = oldTriRead && r <= static_cast<int>(oldTri.size()) ? oldTri[r - 1].day : -1;
                if (oldDay == fd) day = fd;
                else if (oldDay == nextYear && nextPossible) day = nextYear;
                else if (nextPossible && N.currentMonth == 12 && fd < static_cast<int>(N.currentMonthStart)) day = nextYear;
                if (day > N.monthEnds[13]) why = "its date " + t.date + " lies after the ledger's months";
                else {
                    slot[r].live = true;
                    slot[r].day = day;
                    TransactionRecord fixed = t;
                    if (round_cents(t.amount) != t.amount) {
                        // a stray fraction of a cent: the amount is the nearest cent
                        fixed.amount = round_cents(t.amount);
                        change("transaction slot " + std::to_string(r) + ": amount rounded to whole cents (" +
                               money_text(fixed.amount) + ")");
                    }
                    if (h.formatVersion >= kFormatVersionCheck8 && !(std::fabs(t.checkNumber) < 1e15)) {
                        fixed.checkNumber = 0;
                        change(slot_words(r) + ": its check number could not be read; the transaction is kept without one");
                    }
                    if (encode_transaction(fixed) != encode_transaction(t)) P.transactions.push_back({r, fixed});
                    continue;
                }
            }
            // a slot the old index holds free: a free record, whatever its bytes
            if (oldTriRead && r <= static_cast<int>(oldTri.size()) && oldTri[r - 1].day == 0 && !oldFreeListBroken) {
                slot[r] = SlotInfo{};
                continue;
            }
            lost(slot_words(r) + ": " + why);
            droppedSlots.push_back(r);
            slot[r] = SlotInfo{};
        }
        for (int r : droppedSlots) {
            TransactionRecord t = trd[r];
            t.date = kFreeDate;
            P.transactions.push_back({r, t});
            change("transaction slot " + std::to_string(r) + ": left out (dated 00-00, slot freed)");
        }
    }

    // The closed-month count: the header's unless the accounts plainly say
    // otherwise. For each count the accounts' brought-forward balances,
    // current and later activity and open-month counts are set beside what
    // that count would make of them; the count that fits the most wins.
    void count_the_closed_months() {
        auto score = [&](int k) {
            OpenLedger T = N;
            T.closedMonths = static_cast<int16_t>(k);
            T.yearClosed = 0;
            T.currentMonth = static_cast<int16_t>(k + 1);
            LedgerHeader th = h;
            th.closedMonths = static_cast<int16_t>(k);
            state_from_header(th, T);
            T.monthEnds = calendarEnds;
            derive_calendar(T);
            std::vector<int64_t> cur(static_cast<size_t>(liveCount) + 1, 0), later(static_cast<size_t>(liveCount) + 1, 0),
                closedSum(static_cast<size_t>(liveCount) + 1, 0);
            std::vector<int> open(static_cast<size_t>(liveCount) + 1, 0);
            for (int r = 1; r <= trdCount; ++r) {
                if (!slot[r].live) continue;
                const PostingPeriod pp = posting_period(T, slot[r].day);
                const int64_t A = to_cents(trd[r].amount);
                for (int side = 1; side <= 2; ++side) {
                    const int p = slot[r].side[side];
                    if (!p) continue;
                    if (pp.kind != PostingPeriod::Closed) ++open[p];
                    for (int q : {p, main_account_position(N, p)}) {
                        if (q <= 0) continue;
                        const int64_t a = sign_of(side, catOf[p]) * A;
                        if (pp.kind == PostingPeriod::Current) cur[q] += a;
                        else if (pp.kind == PostingPeriod::Later) later[q] += a;
                        else closedSum[q] += a;
                    }
                }
            }
            int s = 0;
            for (int i = 1; i <= liveCount; ++i) {
                const AccountRecord& a = acd[N.accountRecords[i]];
                if (acdNew[N.accountRecords[i]]) continue;
                s += plausible_money(a.current) && to_cents(a.current) == cur[i];
                s += plausible_money(a.later) && to_cents(a.later) == later[i];
                s += a.openCount == open[i];
                const double bf = k == 0 ? (is_income_or_expense(catOf[i]) ? 0 : a.budgetOrOpening) : a.monthEnd[k];
                s += plausible_money(a.broughtForward) && plausible_money(bf) && to_cents(a.broughtForward) == to_cents(bf);
                for (int m = k + 1; m <= 12; ++m)  // open months hold no month-end balance yet
                    if (!(a.monthEnd[m] == 0)) { --s; break; }
            }
            return s;
        };
        const int stated = h.closedMonths;
        int best = stated >= 0 && stated <= 12 ? stated : -1, bestScore = best >= 0 ? score(best) : -1;
        for (int k = 0; k <= 12; ++k) {
            if (k == stated) continue;
            const int s = score(k);
            if (s > bestScore) { best = k; bestScore = s; }
        }
        if (best != stated) {
            if (!headerMissing)
                change("header: count of closed months " + std::to_string(stated) + " -> " + std::to_string(best) +
                       " (from the accounts' month-end balances and activity)");
            h.closedMonths = static_cast<int16_t>(best);
        }
        const auto keepAccounts = N;
        state_from_the_header();
        // the chart built above stands
        N.accountNumbers = keepAccounts.accountNumbers;
        N.accountRecords = keepAccounts.accountRecords;
        N.accountCount = keepAccounts.accountCount;
        N.categoryFirst = keepAccounts.categoryFirst;
        N.categoryLast = keepAccounts.categoryLast;
        N.accountNewest.fill(0);
        closed = closed_months(N);
        // a date after the year end belongs to next year only while the
        // twelfth month is current: placed again for the count now settled
        for (int r = 1; r <= trdCount; ++r) {
            if (!slot[r].live) continue;
            const auto md = parse_month_day(trd[r].date, N.februaryDays);
            const int fd = fiscal_day(md->month, md->day, N.fiscalStartDay, N.februaryDays);
            const int nextYear = fd + N.daysInYear;
            const int oldDay = oldTriRead && r <= static_cast<int>(oldTri.size()) ? oldTri[r - 1].day : -1;
            const bool nextPossible = nextYear <= N.monthEnds[13];
            if (oldDay == fd || oldDay == nextYear) continue;
            slot[r].day = nextPossible && N.currentMonth == 12 && fd < static_cast<int>(N.currentMonthStart) ? nextYear : fd;
        }
    }

    // --- chains --------------------------------------------------------------------
    void link_the_date_and_account_chains() {
        // order of equal days: as the old date chain had them where it can be walked
        std::vector<int> rank(static_cast<size_t>(trdCount) + 1, -1);
        if (oldTriRead && static_cast<int>(oldTri.size()) == trdCount && !headerMissing) {
            int p = old.newestTransaction, k = 0;
            std::vector<char> seen(static_cast<size_t>(trdCount) + 1, 0);
            while (p > 0 && p <= trdCount && !seen[p]) {
                seen[p] = 1;
                rank[p] = k++;
                p = oldTri[p - 1].older[0];
            }
        }
        for (int r = 1; r <= trdCount; ++r)
            if (slot[r].live) order.push_back(r);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            if (slot[a].day != slot[b].day) return slot[a].day < slot[b].day;
            const bool ra = rank[a] >= 0, rb = rank[b] >= 0;
            if (ra != rb) return ra;               // those the old chain reached are the older
            if (ra) return rank[a] > rank[b];      // farther from the newest end = older
            return a < b;
        });
        links.assign(static_cast<size_t>(trdCount) + 1, Links{});
        for (size_t i = 0; i < order.size(); ++i) {
            const int r = order[i];
            links[r].older[1] = i > 0 ? order[i - 1] : 0;
            links[r].newer[1] = i + 1 < order.size() ? order[i + 1] : 0;
        }
        N.oldestTransaction = static_cast<int16_t>(order.empty() ? 0 : order.front());
        N.newestTransaction = static_cast<int16_t>(order.empty() ? 0 : order.back());
        N.newestTransactionDay = static_cast<int16_t>(order.empty() ? 0 : slot[order.back()].day);
        // account chains: each account's sides in the date chain's order
        oldestLinkOf.assign(static_cast<size_t>(liveCount) + 1, 0);
        std::vector<int> lastLink(static_cast<size_t>(liveCount) + 1, 0);  // the account's newest so far
        for (int r : order) {
            for (int side = 1; side <= 2; ++side) {
                const int p = slot[r].side[side];
                if (!p) continue;
                const int k = side + 1;
                const int v = side == 1 ? r : -r;
                const int prev = lastLink[p];
                links[r].older[k] = prev;
                links[r].newer[k] = 0;
                if (prev != 0) links[std::abs(prev)].newer[prev > 0 ? 2 : 3] = v;
                else oldestLinkOf[p] = v;
                lastLink[p] = v;
            }
        }
        for (int p = 1; p <= liveCount; ++p) N.accountNewest[N.accountRecords[p] - 4] = static_cast<int16_t>(lastLink[p]);
    }

    // free list: the old order where it holds exactly the free slots
    void rebuild_the_free_list() {
        std::vector<int> freeSlots;
        for (int r = 1; r <= trdCount; ++r)
            if (!slot[r].live) freeSlots.push_back(r);
        std::vector<int> walk;
        if (oldTriRead && static_cast<int>(oldTri.size()) == trdCount && !headerMissing) {
            std::vector<char> seen(static_cast<size_t>(trdCount) + 1, 0);
            int p = old.transactionFreeHead;
            while (p > 0 && p <= trdCount && !seen[p] && !slot[p].live) {
                seen[p] = 1;
                walk.push_back(p);
                p = oldTri[p - 1].older[0];
            }
            if (p != 0) walk.clear();
        }
        std::vector<int> sortedWalk = walk;
        std::sort(sortedWalk.begin(), sortedWalk.end());
        const std::vector<int>& list = sortedWalk == freeSlots ? walk : freeSlots;
        for (size_t i = 0; i < list.size(); ++i) {
            const int r = list[i];
            links[r].older[1] = i + 1 < list.size() ? list[i + 1] : 0;
            links[r].newer[1] = i > 0 ? list[i - 1] : 0;
        }
        N.transactionFreeHead = static_cast<int16_t>(list.empty() ? 0 : list.front());
        // free records not dated 00-00 yet: the open dates them
    }

    void copy_the_chains_into_the_state() {
        N.transactionSlots = static_cast<int16_t>(trdCount);
        N.transactionDays.fill(0);
        for (auto& a : N.transactionLinks) a.fill(0);
        for (auto& a : N.transactionBackLinks) a.fill(0);
        for (int r = 1; r <= trdCount; ++r) {
            N.transactionDays[r] = static_cast<int16_t>(slot[r].live ? slot[r].day : 0);
            for (int k = 1; k <= 3; ++k) {
                N.transactionLinks[k][r] = static_cast<int16_t>(links[r].older[k]);
                N.transactionBackLinks[k][r] = static_cast<int16_t>(links[r].newer[k]);
            }
        }
    }

    // --- postings --------------------------------------------------------------------
    // What the transactions on file post, and which closed months were
    // purged (their figures are kept from the records: see purged.h).
    void post_the_transactions() {
        ex.assign(static_cast<size_t>(liveCount) + 1, Expect{});
        history.assign(static_cast<size_t>(liveCount) + 1, AccountHistory{});
        for (int i = 1; i <= liveCount; ++i) {
            const AccountRecord& a = acd[N.accountRecords[i]];
            AccountHistory& x = history[i];
            const int mp = main_account_position(N, i);
            x.mainIndex = mp > 0 && mp != i ? mp : 0;
            x.opening = is_income_or_expense(catOf[i]) || !plausible_money(a.budgetOrOpening) ? 0 : to_cents(a.budgetOrOpening);
            for (int m = 1; m <= 12; ++m) {
                x.monthEndReadable[m] = plausible_money(a.monthEnd[m]);
                x.monthEnd[m] = x.monthEndReadable[m] ? to_cents(a.monthEnd[m]) : 0;
            }
            x.storedClosedCount = acdNew[N.accountRecords[i]] ? 0 : a.closedCount;
        }
        for (int r : order) {
            const int t = slot[r].day;
            const int64_t A = to_cents(trd[r].amount);
            const PostingPeriod pp = posting_period(N, t);
            for (int side = 1; side <= 2; ++side) {
                const int p = slot[r].side[side];
                if (!p) continue;
                const int c = catOf[p];
                const int64_t a = sign_of(side, c) * A;
                ledgerMonth[pp.month] += side == 1 ? -A : A;
                catMonth[c][pp.month] += a;
                if (pp.kind == PostingPeriod::Closed) ++ex[p].closedCount; else ++ex[p].openCount;
                ex[p].earliest = std::min(ex[p].earliest, pp.month);
                for (int q : {p, history[p].mainIndex}) {
                    if (q <= 0) continue;
                    history[q].posted[pp.month] += a;
                    if (pp.kind == PostingPeriod::Current) ex[q].cur += a;
                    else if (pp.kind == PostingPeriod::Later) ex[q].later += a;
                }
            }
        }
        for (int i = 1; i <= liveCount; ++i) history[i].onFileClosedCount = ex[i].closedCount;
        // a transaction left out here was counted by its accounts: it is no purged one
        for (int r : droppedSlots)
            for (const std::string& k : {trd[r].firstKey, trd[r].secondKey}) {
                const int p = k.empty() ? 0 : lookup_account_key(N, k);
                if (p > 0 && history[p].storedClosedCount > 0) --history[p].storedClosedCount;
            }
        purged = find_purged_months(history, closed);
    }

    // --- budgets -------------------------------------------------------------------------
    void rebuild_the_budgets() {
        budgetCount = budgetsMissing ? 2 : std::max<int>(2, std::min<int>(h.budgetCount >= 2 ? h.budgetCount : bugCount, bugCount));
        const int records = std::max(bugCount, 2);
        bug.assign(static_cast<size_t>(records) + 1, BudgetRecord{});
        for (int b = 1; b <= bugCount; ++b) bug[b] = F.read_budget(b);
        for (int b = bugCount + 1; b <= 2; ++b) bug[b].key = "";
        newBug = bug;
        budgetOf.assign(static_cast<size_t>(liveCount) + 1, 0);
        std::map<int, int> ownerOfBudget;  // budget record -> position
        std::map<int, int> adopted;  // account record -> budget record it takes
        // an account that names no budget record in the file (or is recovered)
        // takes the one that names it as its owner
        for (int i = 1; i <= liveCount; ++i) {
            const int rec = N.accountRecords[i];
            const int named = acd[rec].budgetRecord;
            if (!is_income_or_expense(catOf[i]) || (!acdNew[rec] && named >= 3 && named <= budgetCount)) continue;
            for (int b = 3; b <= budgetCount; ++b)
                if (bug[b].owner == rec && bug[b].key == acd[rec].key) adopted[rec] = b;
        }
        for (int i = 1; i <= liveCount; ++i) {
            const AccountRecord& a = acd[N.accountRecords[i]];
            const int b = adopted.count(N.accountRecords[i]) ? adopted[N.accountRecords[i]] : a.budgetRecord;
            if (!is_income_or_expense(catOf[i]) || b == 0) continue;
            if (b < 3 || b > budgetCount || ownerOfBudget.count(b)) continue;
            for (int m = 1; m <= 12; ++m)
                if (!plausible_money(bug[b].budget[m])) {
                    lost("budget record " + std::to_string(b) + " of account " + acd[N.accountRecords[i]].key + ": its budget of month " +
                         std::to_string(m) + " could not be read; set to 0.00");
                    newBug[b].budget[m] = 0;
                }
            ownerOfBudget[b] = i;
            budgetOf[i] = b;
        }
        // an income or expense account whose budget file was lost gets zero budgets
        if (budgetsMissing)
            for (int i = 1; i <= liveCount; ++i) {
                if (!is_income_or_expense(catOf[i])) continue;
                const int b = ++budgetCount;
                if (static_cast<size_t>(b) >= newBug.size()) { newBug.resize(static_cast<size_t>(b) + 1); bug.resize(static_cast<size_t>(b) + 1); }
                newBug[b] = BudgetRecord{};
                ownerOfBudget[b] = i;
                budgetOf[i] = b;
            }
        for (auto [b, i] : ownerOfBudget) {
            BudgetRecord& br = newBug[b];
            const int rec = N.accountRecords[i];
            br.key = acd[rec].key;
            br.owner = static_cast<int16_t>(rec);
            for (int m = 1; m <= 12; ++m) br.budget[m] = same_cents_or(bug[b].budget[m], round_cents(br.budget[m]));
        }
        // category budget totals: the main accounts' budgets (each carries its subs')
        for (int c = kIncome; c <= kExpense; ++c) {
            int64_t want[13] = {};
            for (int i = 1; i <= liveCount; ++i)
                if (catOf[i] == c && is_main_account(index_number_at(N, i)) && budgetOf[i])
                    for (int m = 1; m <= 12; ++m) want[m] += to_cents(newBug[budgetOf[i]].budget[m]);
            for (int m = 1; m <= 12; ++m) newBug[c].budget[m] = same_cents_or(bug[c].budget[m], from_cents(want[m]));
            newBug[c].owner = static_cast<int16_t>(c);
        }
        // free budget records: the old order where it holds exactly the unused ones
        {
            std::vector<int> unused;
            for (int b = 3; b <= budgetCount; ++b)
                if (!ownerOfBudget.count(b)) unused.push_back(b);
            std::vector<int> walk;
            std::set<int> seen;
            int b = budgetsMissing ? 0 : old.budgetFreeHead;
            while (b >= 3 && b <= budgetCount && !ownerOfBudget.count(b) && seen.insert(b).second) {
                walk.push_back(b);
                b = bug[b].owner;
            }
            std::vector<int> sortedWalk = walk;
            std::sort(sortedWalk.begin(), sortedWalk.end());
            const std::vector<int>& list = (b == 0 && sortedWalk == unused) ? walk : unused;
            for (size_t i = 0; i < list.size(); ++i)
                newBug[list[i]].owner = static_cast<int16_t>(i + 1 < list.size() ? list[i + 1] : 0);
            N.budgetFreeHead = static_cast<int16_t>(list.empty() ? 0 : list.front());
        }
        N.budgetCount = static_cast<int16_t>(budgetCount);
        for (int b = 1; b <= budgetCount; ++b) {
            const bool isNew = b > bugCount;
            const BudgetRecord& o = bug[b];
            const BudgetRecord& n = newBug[b];
            std::string what;
            if (o.key != n.key) what += " key '" + shown(o.key) + "' -> '" + n.key + "';";
            if (o.owner != n.owner) what += " owner " + std::to_string(o.owner) + " -> " + std::to_string(n.owner) + ";";
            for (int m = 1; m <= 12; ++m)
                if (!(o.budget[m] == n.budget[m]))
                    what += " month " + std::to_string(m) + " " + money_text(o.budget[m]) + " -> " + money_text(n.budget[m]) + ";";
            if (!what.empty() || isNew) {
                if (!isNew) {
                    what.pop_back();
                    change("budget record " + std::to_string(b) + ":" + what);
                }
                P.budgets.push_back({b, n});
            }
        }
        std::sort(P.budgets.begin(), P.budgets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    // The annual budget or opening balance of a recovered account: its
    // budget's months, or, for the one main account of its category that
    // was lost, what the category's total holds beyond the others'.
    double recovered_amount(int i) {
        const int c = catOf[i];
        int64_t v = 0;
        if (is_income_or_expense(c)) {
            if (budgetOf[i]) for (int m = 1; m <= 12; ++m) v += to_cents(newBug[budgetOf[i]].budget[m]);
            return from_cents(v);
        }
        if (!is_main_account(index_number_at(N, i)) || acdNew[c] || !plausible_money(acd[c].budgetOrOpening)) return 0;
        int lostMains = 0;
        int64_t others = 0;
        for (int k = 1; k <= liveCount; ++k) {
            if (catOf[k] != c || !is_main_account(index_number_at(N, k))) continue;
            const int rec = N.accountRecords[k];
            if (acdNew[rec]) ++lostMains;
            else if (plausible_money(acd[rec].budgetOrOpening)) others += to_cents(acd[rec].budgetOrOpening);
        }
        if (lostMains != 1) return 0;
        v = to_cents(acd[c].budgetOrOpening) - others;
        history[i].opening = v;
        return from_cents(v);
    }

    // --- account records -------------------------------------------------------------------
    void rebuild_the_account_records() {
        // raised as descriptions are saved, never lowered (a new ledger's 999.00
        // does not count): kept, unless it is no length at all
        const bool longestKnown = !headerMissing && h.longestDescription >= 0 && h.longestDescription <= 30;
        int longest = longestKnown ? h.longestDescription : 0;
        amountOf.assign(static_cast<size_t>(liveCount) + 1, 0);
        for (int i = 1; i <= liveCount; ++i) {
            const int rec = N.accountRecords[i];
            const AccountRecord& o = acd[rec];
            AccountRecord a = o;
            const int c = catOf[i];
            const std::string key = o.key;
            const bool carried = purged.carries(static_cast<size_t>(i));
            if (!longestKnown) longest = std::max<int>(longest, static_cast<int>(o.description.size()));
            if (acdNew[rec]) a.budgetOrOpening = recovered_amount(i);
            if (!acdNew[rec] && !plausible_money(o.budgetOrOpening)) {
                // an unreadable annual budget is its months' sum; an opening
                // balance what the first month-end balance leaves after its postings
                int64_t v = 0;
                if (is_income_or_expense(c)) {
                    if (budgetOf[i]) for (int m = 1; m <= 12; ++m) v += to_cents(newBug[budgetOf[i]].budget[m]);
                } else if (closed >= 1 && history[i].monthEndReadable[1] && !carried) {
                    v = history[i].monthEnd[1] - history[i].posted[1];
                } else if (plausible_money(o.broughtForward) && !carried) {
                    v = to_cents(o.broughtForward);
                    for (int m = 1; m <= closed; ++m) v -= history[i].posted[m];
                }
                a.budgetOrOpening = from_cents(v);
                if (!is_income_or_expense(c)) history[i].opening = v;
                lost("account " + key + ": its " + (is_income_or_expense(c) ? "annual budget" : "opening balance") +
                     " could not be read; rebuilt as " + cents_text(v));
            }
            a.budgetOrOpening = same_cents_or(o.budgetOrOpening, round_cents(a.budgetOrOpening));
            amountOf[i] = a.budgetOrOpening;
            a.categoryDigit = static_cast<char>('0' + c);
            a.budgetRecord = static_cast<int16_t>(is_income_or_expense(c) ? budgetOf[i] : 0);
            a.oldestLink = static_cast<int16_t>(oldestLinkOf[i]);
            a.openCount = static_cast<int16_t>(ex[i].openCount);
            a.closedCount = static_cast<int16_t>(carried && o.closedCount > ex[i].closedCount ? o.closedCount : ex[i].closedCount);
            int64_t run = history[i].opening;
            for (int m = 1; m <= 12; ++m) {
                if (m > closed) {  // months not closed keep whatever they hold
                    if (acdNew[rec]) a.monthEnd[m] = 0;
                    continue;
                }
                if (carried && m <= purged.through && history[i].monthEndReadable[m]) run = history[i].monthEnd[m];
                else if (carried && m <= purged.through && m < 12 && history[i].monthEndReadable[m + 1])
                    // a purged month's balance that is no number: what the next month's leaves before its postings
                    run = history[i].monthEnd[m + 1] - history[i].posted[m + 1];
                else run += history[i].posted[m];
                a.monthEnd[m] = from_cents(run);
            }
            for (int m = 1; m <= closed; ++m) a.monthEnd[m] = same_cents_or(o.monthEnd[m], a.monthEnd[m]);
            a.broughtForward = same_cents_or(o.broughtForward, from_cents(run));
            a.current = same_cents_or(o.current, from_cents(ex[i].cur));
            a.later = same_cents_or(o.later, from_cents(ex[i].later));
            int af = acdNew[rec] ? 1 : o.activeFrom;
            if (af < 1) af = 1;
            if (af > N.currentMonth) af = N.currentMonth;
            if (af > ex[i].earliest) af = ex[i].earliest;
            a.activeFrom = static_cast<int16_t>(af);
            if (acdNew[rec]) {
                P.accounts.push_back({rec, a});
                if (!keyRebuilt[rec] && rec > acdCount)
                    change("account " + key + ": rebuilt from the account index and the transactions as \"" + a.description + "\"");
                continue;
            }

            std::string what;
            auto num = [&](const char* field, long ov, long nv) {
                if (ov != nv) what += std::string(" ") + field + " " + std::to_string(ov) + " -> " + std::to_string(nv) + ";";
            };
            auto amt = [&](const std::string& field, double ov, double nv) {
                if (!(ov == nv) && !(plausible_money(ov) && to_cents(ov) == to_cents(nv)))
                    what += " " + field + " " + money_text(ov) + " -> " + money_text(nv) + ";";
            };
            amt("balance brought forward", o.broughtForward, a.broughtForward);
            amt("current-month activity", o.current, a.current);
            amt("later activity", o.later, a.later);
            for (int m = 1; m <= closed; ++m) amt("month-end balance of month " + std::to_string(m), o.monthEnd[m], a.monthEnd[m]);
            amt(is_income_or_expense(c) ? "annual budget" : "opening balance", o.budgetOrOpening, a.budgetOrOpening);
            num("transactions in open months", o.openCount, a.openCount);
            num("transactions in closed months", o.closedCount, a.closedCount);
            num("oldest-transaction link", o.oldestLink, a.oldestLink);
            num("active from month", o.activeFrom, a.activeFrom);
            num("budget record", o.budgetRecord, a.budgetRecord);
            if (o.categoryDigit != a.categoryDigit)
                what += std::string(" category digit '") + shown(std::string(1, o.categoryDigit)) + "' -> '" + a.categoryDigit + "';";
            if (keyRebuilt[rec]) what += " account number rebuilt;";
            if (encode_account(a) != encode_account(o) || keyRebuilt[rec]) {
                if (what.empty()) what = " amounts rewritten to whole cents;";
                what.pop_back();
                change("account " + key + ":" + what);
                P.accounts.push_back({rec, a});
            }
        }
        for (int r : droppedAccounts) {
            if (r >= static_cast<int>(acd.size())) continue;
            AccountRecord a = acd[r];
            a.key = "DELETE";
            a.inactiveMonth = 1;
            P.accounts.push_back({r, a});
            if (!acdNew[r]) change("account record " + std::to_string(r) + ": left out of the chart (marked DELETE)");
        }
        // records the repair makes beyond the file are written in order
        for (int r = acdCount + 1; r < static_cast<int>(acd.size()); ++r) {
            bool written = false;
            for (const auto& [n, rec] : P.accounts) written |= n == r;
            if (!written && r >= kFirstAccountRecord) {
                AccountRecord a = acd[r];
                a.key = "DELETE";
                P.accounts.push_back({r, a});
            }
        }
        N.longestDescription = static_cast<int16_t>(longest);
    }

    // --- category records ------------------------------------------------------------------
    void rebuild_the_category_records() {
        for (int c = 1; c <= 4; ++c) {
            const CategoryRecord& o = acd[c];
            CategoryRecord cr = o;
            for (int m = 1; m <= 12; ++m) {
                if (m <= purged.through && plausible_money(o.monthEnd[m])) cr.monthEnd[m] = o.monthEnd[m];
                else cr.monthEnd[m] = same_cents_or(o.monthEnd[m], from_cents(catMonth[c][m]));
            }
            cr.current = same_cents_or(o.current, from_cents(catMonth[c][13]));
            int64_t sum = 0;
            for (int i = 1; i <= liveCount; ++i)
                if (catOf[i] == c && is_main_account(index_number_at(N, i))) sum += to_cents(amountOf[i]);
            cr.budgetOrOpening = same_cents_or(o.budgetOrOpening, from_cents(sum));
            cr.budgetRecord = static_cast<int16_t>(is_income_or_expense(c) ? c : 0);
            if (acdNew[c]) {
                P.accounts.push_back({c, cr});
                continue;
            }
            std::string what;
            for (int m = 1; m <= 12; ++m)
                if (!(o.monthEnd[m] == cr.monthEnd[m]))
                    what += " total of month " + std::to_string(m) + " " + money_text(o.monthEnd[m]) + " -> " +
                            money_text(cr.monthEnd[m]) + ";";
            if (!(o.current == cr.current))
                what += " total of month 13 " + money_text(o.current) + " -> " + money_text(cr.current) + ";";
            if (!(o.budgetOrOpening == cr.budgetOrOpening))
                what += std::string(is_income_or_expense(c) ? " total of annual budgets " : " total of opening balances ") +
                        money_text(o.budgetOrOpening) + " -> " + money_text(cr.budgetOrOpening) + ";";
            if (o.budgetRecord != cr.budgetRecord)
                what += " budget record " + std::to_string(o.budgetRecord) + " -> " + std::to_string(cr.budgetRecord) + ";";
            if (encode_account(cr) != encode_account(o)) {
                if (what.empty()) what = " rewritten;";
                what.pop_back();
                change(std::string("category ") + kCategoryNames[c] + ":" + what);
                P.accounts.push_back({c, cr});
            }
        }
        // record images in file order, so a file that grows grows one record at a time
        std::stable_sort(P.accounts.begin(), P.accounts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    const AccountRecord& category_image(int c) const {
        for (const auto& [n, rec] : P.accounts)
            if (n == c) return rec;
        return acd[c];
    }

    // --- the header ----------------------------------------------------------------------------
    void rebuild_the_header() {
        // the ledger balance: the purged months' category totals, then every posting on file
        int64_t ledger = 0;
        for (int m = 1; m <= 13; ++m) {
            if (m <= purged.through)
                for (int c = 1; c <= 4; ++c)
                    ledger += (c == kIncome || c == kLiability ? 1 : -1) * to_cents(category_image(c).monthEnd[m]);
            else
                ledger += ledgerMonth[m];
        }
        N.ledgerBalance = same_cents_or(headerMissing ? 0.0 : old.ledgerBalance, from_cents(ledger));
        for (int m = 1; m <= 13; ++m) {
            int d = headerMissing ? -1 : N.digitOverflow[m];
            if (m > closed) d = 0;
            else if (d < 0 || d > 30) {
                int64_t big = 0;
                for (int c = 1; c <= 4; ++c) big = std::max<int64_t>(big, std::llabs(to_cents(category_image(c).monthEnd[m])));
                d = digit_overflow_of(from_cents(big));
            }
            N.digitOverflow[m] = static_cast<int16_t>(d);
        }
        const MonthEndTable stored = h.monthEnds;
        header_from_state(N, h);
        h.monthEnds = stored;
        if (!headerMissing) {
            auto num = [&](const char* field, long ov, long nv) {
                if (ov != nv) change(std::string("header: ") + field + " " + std::to_string(ov) + " -> " + std::to_string(nv));
            };
            num("newest transaction", old.newestTransaction, h.newestTransaction);
            num("newest transaction's day", old.newestTransactionDay, h.newestTransactionDay);
            num("oldest transaction", old.oldestTransaction, h.oldestTransaction);
            num("head of the free transaction slots", old.transactionFreeHead, h.transactionFreeHead);
            num("account index entries", old.accountEntries, h.accountEntries);
            num("budget records", old.budgetCount, h.budgetCount);
            num("head of the free budget records", old.budgetFreeHead, h.budgetFreeHead);
            num("longest description", old.longestDescription, h.longestDescription);
            for (int c = 1; c <= 4; ++c) {
                num((std::string(kCategoryNames[c]) + " first position").c_str(), old.categoryFirst[c], h.categoryFirst[c]);
                num((std::string(kCategoryNames[c]) + " last position").c_str(), old.categoryLast[c], h.categoryLast[c]);
            }
            for (int m = 1; m <= 13; ++m)
                num(("digit-overflow entry of month " + std::to_string(m)).c_str(), old.digitOverflow[m], h.digitOverflow[m]);
            if (!(old.ledgerBalance == h.ledgerBalance))
                change("header: ledger balance " + money_text(old.ledgerBalance) + " -> " + money_text(h.ledgerBalance));
        } else {
            change("header: rebuilt (title \"" + trim_right(h.title) + "\", year end " + h.yearEnd + ", " +
                   std::to_string(closed) + " closed month(s), " + std::to_string(liveCount) + " accounts)");
        }
        P.header = h;
        P.headerChanged = headerMissing || encode_header(h, true) != encode_header(old, true);
    }

    // --- index files ---------------------------------------------------------------------------
    void rebuild_the_account_index_file() {
        P.aci = format_account_index(N);
        auto cur = F.read_text(LedgerFile::AccountIndex);
        P.aciChanged = !cur || *cur != P.aci;
        if (!oldAciRead) {
            change(file_name(LedgerFile::AccountIndex) + ": " + aciFault + "; rebuilt with " +
                   std::to_string(N.accountCount) + " entries");
            return;
        }
        if (!P.aciChanged) return;
        const size_t n = std::max(oldAci.size(), static_cast<size_t>(N.accountCount));
        auto text = [](double num, int rec, int head) {
            return std::to_string(static_cast<long>(num)) + "," + std::to_string(rec) + "," + std::to_string(head);
        };
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
            const std::string o = i < oldAci.size() ? text(oldAci[i].number, oldAci[i].record, oldAci[i].head) : "none";
            std::string nw = "none";
            if (i < static_cast<size_t>(N.accountCount)) {
                const int p = static_cast<int>(i) + 1;
                const int rec = N.accountRecords[p];
                nw = text(N.accountNumbers[p], rec, rec > 0 ? N.accountNewest[rec - 4] : 0);
            }
            if (o != nw) {
                any = true;
                change("account index entry " + std::to_string(i + 1) + ": " + o + " -> " + nw);
            }
        }
        // the same entries in another spelling (a line end cut short, other
        // separators): readers take it as it is
        if (!any) P.aciChanged = false;
    }

    void rebuild_the_transaction_index_file() {
        P.tri = format_transaction_index(N, TriForm::FourLines);
        auto cur = F.read_text(LedgerFile::TransactionIndex);
        P.triChanged = !cur || *cur != P.tri;
        if (!oldTriRead) {
            change(file_name(LedgerFile::TransactionIndex) + ": " + triFault + "; rebuilt for " +
                   std::to_string(trdCount) + " slots");
            return;
        }
        if (!P.triChanged) return;
        bool any = false;
        const size_t n = std::max(oldTri.size(), static_cast<size_t>(trdCount));
        for (size_t i = 0; i < n; ++i) {
            std::string o = "none", nw = "none";
            if (i < oldTri.size()) {
                Links l;
                for (int k = 1; k <= 3; ++k) { l.older[k] = oldTri[i].older[k - 1]; l.newer[k] = oldTri[i].newer[k - 1]; }
                o = tri_slot_text(oldTri[i].day, l);
            }
            if (i < static_cast<size_t>(trdCount)) {
                const int r = static_cast<int>(i) + 1;
                Links l;
                for (int k = 1; k <= 3; ++k) { l.older[k] = N.transactionLinks[k][r]; l.newer[k] = N.transactionBackLinks[k][r]; }
                nw = tri_slot_text(N.transactionDays[r], l);
            }
            if (o != nw) {
                any = true;
                change("transaction index slot " + std::to_string(i + 1) + ": " + o + " -> " + nw);
            }
        }
        // the same numbers in the other form readers take (one line per
        // slot, as next year's ledger writes it): nothing to change
        if (!any) P.triChanged = false;
    }
};

}  // namespace

RepairPlan plan_repair(const LedgerFiles& F) { return Planner(F).run(); }

void apply_repair(LedgerFiles& F, const RepairPlan& P) {
    {
        LedgerBatch batch(F);
        if (P.headerChanged) F.write_header(P.header, true);
        for (const auto& [n, a] : P.accounts) F.write_account(n, a);
        for (const auto& [n, b] : P.budgets) F.write_budget(n, b);
        for (const auto& [n, t] : P.transactions) F.write_transaction(n, t);
        if (P.aciChanged) F.write_text(LedgerFile::AccountIndex, P.aci);
        if (P.triChanged) F.write_text(LedgerFile::TransactionIndex, P.tri);
        batch.commit();
    }
    for (const auto& c : P.cuts) {
        // records the batch wrote over the stray bytes stay
        const int64_t keep = std::max<int64_t>(c.size, static_cast<int64_t>(F.record_count(c.file)) * record_length(c.file));
        if (F.file_size(c.file) <= keep) continue;
        std::error_code ec;
        fs::resize_file(F.path_of(c.file), static_cast<uintmax_t>(keep), ec);
        if (ec) throw DosError(kErrBadFile, kLocWrite, F.path_of(c.file).string(),
                               F.path_of(c.file).filename().string() + ": the stray bytes at its end cannot be removed: " +
                                   ec.message());
    }
}

}  // namespace kes

// --- the whole repair of a ledger directory ---------------------------------------

namespace kes {

namespace {

const char* const kLedgerExtensions[] = {".GL", ".ACD", ".BUG", ".TRD", ".ACI", ".TRI", ".JNL"};
constexpr const char* kPartialSuffix = ".partial";

// The ledger's own files in dir (any case), the journal included.
std::vector<fs::path> ledger_files_in(const fs::path& dir, const std::string& name) {
    std::vector<fs::path> out;
    std::set<std::string> wanted;
    for (const char* e : kLedgerExtensions) wanted.insert(upper_ascii(name) + e);
    for (const auto& e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        if (wanted.count(upper_ascii(e.path().filename().string()))) out.push_back(e.path());
    }
    return out;
}

std::string backup_stamp() {
    const DateTime t = clock_now();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return stamp;
}

void sync_path(const fs::path& p, bool directory) {
    const int fd = ::open(p.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// Copies the ledger's files into a new folder under a hidden name, then
// gives it the name NAME-BACKUP-stamp (-2, -3 ... when taken), never an
// existing folder's. A stop before the rename leaves only the hidden folder,
// which the next repair removes.
fs::path make_backup(const fs::path& dir, const std::string& name) {
    const std::string base = upper_ascii(name) + "-BACKUP-" + backup_stamp();
    fs::path partial;
    for (int n = 1;; ++n) {
        partial = dir / ("." + base + "-" + std::to_string(n) + kPartialSuffix);
        if (::mkdir(partial.c_str(), 0700) == 0) break;
        if (errno != EEXIST || n > 1000) throw fs::filesystem_error("cannot make the backup folder", partial,
                                                                   std::error_code(errno, std::generic_category()));
    }
    for (const fs::path& f : ledger_files_in(dir, name)) {
        fault_injection::write_step("backup copy");
        fs::copy_file(f, partial / f.filename(), fs::copy_options::none);
        sync_path(partial / f.filename(), false);
    }
    sync_path(partial, true);
    for (int n = 1; n < 1000; ++n) {
        const fs::path final = dir / (n == 1 ? base : base + "-" + std::to_string(n));
        fault_injection::write_step("backup rename");
        if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE) == 0) {
            ::chmod(final.c_str(), 0755 & ~[] { const mode_t m = ::umask(0); ::umask(m); return m; }());
            sync_path(dir, true);
            return final;
        }
        if (errno != EEXIST && errno != ENOTEMPTY)
            throw fs::filesystem_error("cannot name the backup folder", final, std::error_code(errno, std::generic_category()));
    }
    throw std::runtime_error("no free name for the backup folder");
}

// Hidden backup folders of this ledger that a stopped repair left: removed
// (the user's own folders only, never through a link).
void remove_partial_backups(const fs::path& dir, const std::string& name,
                            const std::function<void(const std::string&)>& say) {
    std::vector<fs::path> gone;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string f = e.path().filename().string();
        if (!is_partial_backup_name(f, name)) continue;
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        gone.push_back(e.path());
    }
    for (const fs::path& p : gone) {
        std::error_code ec;
        fs::remove_all(p, ec);
        if (!ec) say("an incomplete backup folder a stopped repair left was removed: " + p.filename().string());
    }
}

bool all_record_files_present(const fs::path& dir, const std::string& name) {
    for (int i = 0; i < kRandomFiles; ++i)
        if (!find_ci(dir, upper_ascii(name) + ledger_extension(static_cast<LedgerFile>(i)))) return false;
    return true;
}

// The ledger's record files that are missing, made empty (new, never
// through an existing name) with the mode of its header file where that exists.
void make_missing_record_files(const fs::path& dir, const std::string& name, const std::function<void(const std::string&)>& say) {
    mode_t mode = 0666;
    if (auto gl = find_ci(dir, upper_ascii(name) + ".GL")) {
        struct stat st {};
        if (::stat(gl->c_str(), &st) == 0) mode = st.st_mode & 0777;
    }
    for (int i = 0; i < kRandomFiles; ++i) {
        const std::string file = upper_ascii(name) + ledger_extension(static_cast<LedgerFile>(i));
        if (find_ci(dir, file)) continue;
        fault_injection::write_step("missing file");
        const fs::path p = dir / file;
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) throw fs::filesystem_error("cannot make the missing file", p, std::error_code(errno, std::generic_category()));
        ::close(fd);
        say(file + " was missing; made empty, to be rebuilt");
    }
}

struct PlanResult {
    RepairPlan plan;
    std::string journalFault;
};

// The plan over a private copy of the ledger's files, with its missing
// record files made empty there and, when asked, without its journal.
RepairPlan plan_privately(const fs::path& dir, const std::string& name, bool withoutJournal) {
    char tmpl[] = "/tmp/kestrel-repair-XXXXXX";
    const char* t = ::mkdtemp(tmpl);
    if (!t) throw std::runtime_error("cannot make a private folder for the repair's plan");
    const fs::path priv = t;
    try {
        for (const fs::path& f : ledger_files_in(dir, name)) {
            const std::string file = upper_ascii(f.filename().string());
            if (withoutJournal && file == upper_ascii(name) + kJournalExtension) continue;
            fs::copy_file(f, priv / file);
        }
        make_missing_record_files(priv, name, [](const std::string&) {});
        LedgerFiles F;
        F.open(priv, name, LedgerFiles::Mode::ReadOnly);
        RepairPlan plan = plan_repair(F);
        F.close();
        fs::remove_all(priv);
        return plan;
    } catch (...) {
        std::error_code ec;
        fs::remove_all(priv, ec);
        throw;
    }
}

// The plan over the files as they are, reading only. A damaged journal
// (refused by the open) is left out of it and named.
PlanResult plan_from(const fs::path& dir, const std::string& name) {
    PlanResult out;
    if (!all_record_files_present(dir, name)) {
        out.plan = plan_privately(dir, name, false);
        return out;
    }
    LedgerFiles F;
    try {
        F.open(dir, name, LedgerFiles::Mode::ReadOnly);
    } catch (const DosError& e) {
        F.close();
        if (e.code != kErrBadFile || !fs::exists(path_ci(dir, upper_ascii(name) + kJournalExtension))) throw;
        out.journalFault = e.what();
        out.plan = plan_privately(dir, name, true);
        return out;
    }
    out.plan = plan_repair(F);
    return out;
}

}  // namespace

bool is_partial_backup_name(const std::string& f, const std::string& ledgerName) {
    const std::string head = "." + upper_ascii(ledgerName) + "-BACKUP-";
    const std::string tail = kPartialSuffix;
    return f.size() > head.size() + tail.size() && f.compare(0, head.size(), head) == 0 &&
           f.compare(f.size() - tail.size(), tail.size(), tail) == 0;
}

RepairOutcome repair_ledger(const fs::path& dir, const std::string& name, const RepairOptions& o,
                            const std::function<void(const std::string&)>& say) {
    RepairOutcome out;
    if (!o.dryRun) remove_partial_backups(dir, name, say);

    // 1. the plan, reading only
    const PlanResult first = plan_from(dir, name);
    if (!first.journalFault.empty())
        say("the pending journal is damaged (" + first.journalFault + "); it will be kept in the backup and set aside");
    const RepairPlan& plan = first.plan;
    if (!plan.unreadable.empty()) {
        say(std::to_string(plan.unreadable.size()) + " record(s) cannot be read:");
        for (const auto& u : plan.unreadable) say("  " + u);
    }
    const bool journalPending = fs::exists(path_ci(dir, upper_ascii(name) + kJournalExtension));
    const bool missingFiles = !all_record_files_present(dir, name);
    if (o.dryRun) {
        if (journalPending && first.journalFault.empty()) say("an interrupted update would be completed from its journal");
        for (const auto& c : plan.changes) say(c);
        say(std::to_string(plan.changes.size()) + " change(s) would be written; nothing was changed (dry run)");
        out.status = RepairOutcome::DryRun;
        out.changes = static_cast<int>(plan.changes.size());
        return out;
    }
    if (!plan.unreadable.empty() && !o.dropUnreadable) {
        say("nothing was changed; run again with --drop-unreadable to leave them out");
        out.status = RepairOutcome::NeedsConsent;
        return out;
    }
    if (!plan.needs_write() && !journalPending && !missingFiles) {
        say("nothing to repair");
        return out;
    }

    // 2. the backup, before anything is written
    out.backup = make_backup(dir, name);
    say("backup of the original files: " + out.backup.string());

    // 3. write: missing files made, a damaged journal set aside, a sound
    // pending one completed by the open, and the plan made again over the
    // ledger as it then stands
    make_missing_record_files(dir, name, say);
    if (!first.journalFault.empty()) {
        fault_injection::write_step("journal aside");
        fs::remove(path_ci(dir, upper_ascii(name) + kJournalExtension));
        say("the damaged journal was set aside (its copy is in the backup)");
    }
    LedgerFiles F;
    F.open(dir, name, LedgerFiles::Mode::ReadWrite);
    if (F.journal_found_at_open()) say("an interrupted update was completed from its journal");
    const RepairPlan final = plan_repair(F);
    for (const auto& c : final.changes) say(c);
    if (final.needs_write()) apply_repair(F, final);
    F.close();
    out.status = RepairOutcome::Repaired;
    out.changes = static_cast<int>(final.changes.size());
    out.dropped = static_cast<int>(final.unreadable.size());
    say(std::to_string(final.changes.size()) + " change(s) written");
    int kept = 0;
    for (int s = 1; s <= final.state.transactionSlots; ++s) kept += final.state.transactionDays[s] > 0;
    say("kept: " + std::to_string(kept) + " transaction(s) and " + std::to_string(live_account_count(final.state)) +
        " account(s); left out: " + (final.unreadable.empty() ? std::string("nothing")
                                                              : std::to_string(final.unreadable.size()) + " record(s), listed above"));
    return out;
}

}  // namespace kes
