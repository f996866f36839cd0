/*
 * Builds the ledger DEMO, a year of invented trading for a small hardware shop, with the same
 * amounts on every run. make_demo_ledger creates the ledger in a staging directory, adds the
 * accounts of kChart with their budgets, and lets Books play months 1 to 11. For each month the
 * entries are queued, sorted by day and recorded through the store, and the month is then closed
 * if it is one of the first nine. The amounts come from one Dice held by Books, so adding,
 * dropping or moving a draw changes the random amounts after it. The finished set is installed as
 * the last step, once its files are closed.
 */
#include "tools/demo.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "ledger/transaction_rules.h"
#include "ledger/calendar.h"
#include "ledger/chart.h"
#include "ledger/close.h"
#include "ledger/money.h"
#include "ledger/newset.h"
#include "ledger/store.h"

namespace kes {

namespace {

// A small generator of its own, so the books are the same on every machine
// and with every standard library.
struct Dice {
    uint64_t x = 0x4b45535452454c31ull;  // fixed seed
    // Unsigned overflow wraps modulo 2^64, which the recurrence relies on. The shift keeps the top
    // 31 bits, because the low bits of such a generator repeat after short periods.
    uint32_t next() {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(x >> 33);
    }
    // a whole number of cents from lo to hi
    double cents(double lo, double hi) {
        // Working in whole cents makes both ends reachable: cents(50, 240) picks one of the 19001
        // values from 5000 to 24000 cents. lo must not exceed hi, or the divisor is no longer the
        // size of the range.
        const int64_t a = to_cents(lo), b = to_cents(hi);
        return from_cents(a + static_cast<int64_t>(next() % static_cast<uint32_t>(b - a + 1)));
    }
    int pick(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
};

struct Acct {
    const char* key;
    const char* description;
    // The opening balances agree: the assets add up to 77000, and so do the liabilities with the
    // owner's capital. Change one and another must change with it. Main accounts whose
    // sub-accounts carry the figures hold 0.
    double amount;  // opening balance (asset, liability) or annual budget (income, expense)
};

// The chart: main accounts before their sub-accounts, in index order.
const Acct kChart[] = {
    {"100.00", "SALES", 0},
    {"100.01", "SHOP SALES", 132000},
    {"100.02", "ONLINE SALES", 42000},
    {"100.03", "WHOLESALE", 36000},
    {"110.00", "REPAIR SERVICES", 9600},
    {"150.00", "INTEREST RECEIVED", 240},
    {"190.00", "OTHER INCOME", 0},
    {"400.00", "COST OF GOODS SOLD", 0},
    {"400.01", "STOCK PURCHASES", 96000},
    {"400.02", "FREIGHT INWARDS", 3600},
    {"410.00", "RENT", 26400},
    {"420.00", "WAGES", 0},
    {"420.01", "STAFF WAGES", 52000},
    {"420.02", "SUPERANNUATION", 5720},
    {"430.00", "ELECTRICITY", 3000},
    {"440.00", "TELEPHONE & INTERNET", 1800},
    {"450.00", "INSURANCE", 2400},
    {"460.00", "ADVERTISING", 4800},
    {"470.00", "OFFICE SUPPLIES", 1200},
    {"480.00", "BANK FEES & INTEREST", 2600},
    {"490.00", "VEHICLE RUNNING COSTS", 1500},
    {"500.00", "REPAIRS & MAINTENANCE", 1200},
    {"510.00", "ACCOUNTING FEES", 2200},
    {"520.00", "TRAVEL", 1000},
    {"800.00", "BANK", 0},
    {"800.01", "CHEQUE ACCOUNT", 12500},
    {"800.02", "SAVINGS ACCOUNT", 20000},
    {"800.03", "CASH REGISTER", 300},
    {"810.00", "ACCOUNTS RECEIVABLE", 3200},
    {"820.00", "STOCK ON HAND", 15000},
    {"830.00", "SHOP EQUIPMENT", 8000},
    {"840.00", "DELIVERY VAN", 18000},
    {"900.00", "CREDIT CARD", 850},
    {"910.00", "GST PAYABLE", 1200},
    {"920.00", "BUSINESS LOAN", 25000},
    {"930.00", "ACCOUNTS PAYABLE", 2400},
    {"950.00", "OWNER'S CAPITAL", 47550},
    {"960.00", "OWNER'S DRAWINGS", 0},
};

constexpr double kGstRate = 10;
// Must be a key of kChart, since both the tax splits and the quarterly payment post to it.
constexpr const char* kGst = "910.00";

// Plays the trading into an open ledger that the caller owns and must keep open. It is filled by
// position as {F, L, {}}, so the order of the first three members matters.
struct Books {
    LedgerFiles& F;
    OpenLedger& L;
    Dice dice;
    // Counts every transaction recorded, the tax splits included.
    int count = 0;
    // The last cheque number used; the first cheque written is 2041.
    int check = 2040;

    // post() fills this by position, so the members must keep the order of its arguments. to
    // becomes the first key of the transaction and from the second; an empty key leaves that side
    // without an account.
    struct Entry {
        int m, d;
        std::string to, from;
        double amount;
        std::string text;
        bool cheque, gst;
    };
    std::vector<Entry> pending;

    // A month's entries are collected first and recorded in date order, so
    // the cheque numbers run with the dates.
    void post(int m, int d, const std::string& to, const std::string& from, double amount, const std::string& text,
              bool cheque = false, bool gst = false) {
        pending.push_back({m, d, to, from, amount, text, cheque, gst});
    }

    void record_month() {
        // Comparing days is enough because the queue holds a single month. The sort must be stable
        // so that entries of one day keep their posting order: in January the three cheques of the
        // 28th go to suppliers, wages and superannuation as 2045, 2046 and 2047.
        std::stable_sort(pending.begin(), pending.end(), [](const Entry& a, const Entry& b) { return a.d < b.d; });
        for (const Entry& e : pending) record(e);
        // Without this the next month would record these entries again.
        pending.clear();
    }

    void record(const Entry& e) {
        TransactionRecord t;
        t.date = format_month_day(e.m, e.d);
        t.firstKey = e.to;
        t.secondKey = e.from;
        // The season factor can leave fractions of a cent: 4400.01 x 0.85 is 3740.0085, recorded
        // as 3740.01.
        t.amount = round_cents(e.amount);
        t.description = e.text;
        t.checkNumber = e.cheque ? ++check : 0;
        const int day = fiscal_day_of_date(L, t.date);
        if (record_transaction(F, L, t, day, false) == 0) throw std::runtime_error("the demo does not fit");
        ++count;
        if (!e.gst) return;
        // the tax split, as the transaction form makes it
        auto cat = [&](const std::string& k) { return k.empty() ? 0 : category_of_number(L, account_number_of_key(k)); };
        // An empty key gives category 0 without being parsed as an account number.
        const int c1 = cat(e.to), c2 = cat(e.from);
        const double tax = gst_included(t.amount, kGstRate);
        if (!gst_applies(c1, c2) || tax <= 0) return;
        // The tax becomes a second transaction of the same day, recorded straight after the entry
        // it is taken from.
        TransactionRecord g = gst_transaction(t, c1, c2, tax, kGst);
        if (record_transaction(F, L, g, day, false) == 0) throw std::runtime_error("the demo does not fit");
        ++count;
    }

    // one month of trading
    void month(int m) {
        const int last = days_in_months(L.februaryDays)[static_cast<size_t>(m)];
        // The factor is applied after the draw, so it scales an amount without disturbing the
        // sequence of the dice.
        const double season = (m == 11 || m == 12) ? 1.25 : (m == 1 || m == 2) ? 0.85 : 1.0;
        // Follows this month's takings, not the balance of 800.03. With takings of 5000 and then
        // 5200, the first banking is 4850 and leaves 150, the second is 5350 - 150 = 5200, so the
        // month adds 150 to the till.
        double till = 0;
        // the shop: takings into the till each fortnight, banked the next day
        for (int d = 14; d <= 28; d += 14) {
            const double takings = dice.cents(4400, 6800) * season;
            post(m, d, "800.03", "100.01", takings, "SHOP TAKINGS FORTNIGHT " + std::to_string(d / 14), false, true);
            till += takings;
            // Takings of the 28th are banked on the 29th, or on the 28th itself in a February of
            // 28 days, where the stable sort still puts the takings first.
            post(m, std::min(d + 1, last), "800.01", "800.03", round_cents(till - 150), "BANKING FROM TILL");
            till = 150;
        }
        // online orders, wholesale invoices and their receipts
        for (int i = 0; i < 2; ++i)
            post(m, 6 + i * 14, "800.01", "100.02", dice.cents(1400, 2200) * season, "ONLINE ORDERS BATCH", false, true);
        const double invoice = dice.cents(2400, 3600);
        post(m, 12, "810.00", "100.03", invoice, "INVOICE WHOLESALE CLIENT", false, true);
        // Drawn apart from the invoice, so the receivables balance moves from month to month
        // instead of clearing.
        post(m, 26, "800.01", "810.00", dice.cents(2000, 3400), "PAYMENT FROM WHOLESALE CLIENT");
        if (m % 2 == 0) post(m, 17, "800.01", "110.00", dice.cents(500, 1100), "WORKSHOP REPAIRS", false, true);
        // stock: two orders on account, one on the card, freight
        post(m, 4, "400.01", "930.00", dice.cents(3200, 4800) * season, "STOCK ORDER - SUPPLIER A", false, true);
        post(m, 18, "400.01", "930.00", dice.cents(2400, 3600) * season, "STOCK ORDER - SUPPLIER B", false, true);
        if (m % 2 == 0) post(m, 21, "400.01", "900.00", dice.cents(300, 700), "STOCK - TRADE COUNTER", false, true);
        if (m % 2 == 1) post(m, 22, "400.02", "800.01", dice.cents(440, 760), "FREIGHT", true, true);
        // No tax flag here: the orders carried it when they were posted to 930.00, and flagging
        // the payment would tax them twice. The credit card payment below is left unflagged for
        // the same reason.
        post(m, 28, "930.00", "800.01", dice.cents(5200, 7800), "PAYMENT TO SUPPLIERS", true);
        // the premises and the people
        post(m, 1, "410.00", "800.01", 2200, "RENT - SHOP PREMISES", true, true);
        post(m, 14, "420.01", "800.01", 2000, "WAGES FORTNIGHT 1", true);
        post(m, 28, "420.01", "800.01", 2000, "WAGES FORTNIGHT 2", true);
        post(m, 28, "420.02", "800.01", 440, "SUPERANNUATION", true);
        if (m % 2 == 0) post(m, 10, "430.00", "800.01", dice.cents(380, 640), "ELECTRICITY", true, true);
        post(m, 9, "440.00", "900.00", 149.95, "PHONE & INTERNET", false, true);
        if (m % 2 == 1) post(m, 15, "460.00", "900.00", dice.cents(500, 900), "ADVERTISING - LOCAL PAPER", false, true);
        if (m % 2 == 0) post(m, 20, "470.00", "800.03", dice.cents(50, 240), "OFFICE SUPPLIES", false, true);
        post(m, last, "480.00", "800.01", 22.50, "BANK FEES");
        post(m, 25, "900.00", "800.01", dice.cents(600, 900), "CREDIT CARD PAYMENT", true);
        post(m, 5, "920.00", "800.01", 650, "LOAN REPAYMENT");
        post(m, 5, "480.00", "800.01", 145.80, "LOAN INTEREST");
        // 20000 x 0.012 / 12 is 20.00 a month, matching the annual budget of 240. It is worked on
        // the opening savings, so the quarterly transfers do not alter it.
        post(m, last, "800.02", "150.00", round_cents(20000 * 0.012 / 12), "INTEREST CREDITED");
        // March is the last month that may use 490.00, which make_demo_ledger deactivates once
        // March is closed.
        if (m <= 3) post(m, 11, "490.00", "900.00", dice.cents(90, 160), "FUEL - DELIVERY VAN", false, true);
        if (m % 3 == 0) {
            post(m, 16, "450.00", "800.01", 600, "INSURANCE QUARTERLY", true, true);
            post(m, 27, kGst, "800.01", dice.cents(1100, 1600), "GST QUARTERLY PAYMENT", true);
            post(m, 8, "800.01", "800.02", 1500, "TRANSFER FROM SAVINGS");
        }
        if (m == 4) post(m, 19, "500.00", "800.01", 385, "REPAIR SHOP DOOR", true, true);
        if (m == 6) post(m, 30, "510.00", "800.01", 1100, "ACCOUNTANT - HALF YEAR", true, true);
        if (m == 7) post(m, 2, "960.00", "800.01", 1500, "OWNER'S DRAWINGS");
        // The price equals the van's opening balance of 18000, so the sale brings 840.00 to zero
        // with no gain or loss to post.
        if (m == 4) post(m, 7, "800.01", "840.00", 18000, "SALE OF DELIVERY VAN");
        if (m == 6) post(m, 23, "800.03", "190.00", 85, "SCRAP METAL SOLD", false, true);
        if (m == 8) post(m, 12, "830.00", "800.01", 1450, "NEW SHOP SHELVING", true);
        // a few one-sided entries (a till shortage, the cash found, the rest
        // written off), which together leave the month in balance
        if (m == 2) {
            // 12.40 leaves the till with no account on the other side; 12.05 and 0.35 make up the
            // same 12.40, so the three amounts must be changed together.
            post(m, 24, "", "800.03", 12.40, "TILL SHORT - COUNTED");
            post(m, 26, "800.03", "", 12.05, "CASH FOUND IN TILL");
            post(m, 28, "480.00", "", 0.35, "TILL DIFFERENCE WRITTEN OFF");
        }
    }
};

}  // namespace

// Throws if DEMO or any files under that name are present, if an account is refused or if a
// transaction does not fit. The summary is returned after the set has been installed.
DemoSummary make_demo_ledger(const std::filesystem::path& dir, bool sync) {
    // Comes before the two checks, so that they judge the directory as recovery leaves it.
    recover_new_ledger_sets(dir);
    if (ledger_exists(dir, "DEMO")) throw std::runtime_error("a ledger DEMO is already in " + dir.string());
    if (ledger_name_taken(dir, "DEMO"))
        throw std::runtime_error("files of a ledger DEMO are already in " + dir.string() +
                                 " (its header is missing or empty: ledgerrepair can repair it); nothing was written");
    // Declared outside the block below, so it outlives the open files and can install them after
    // they are closed.
    NewLedgerSet set(dir, "DEMO", sync);
    DemoSummary out;
    {
        LedgerFiles F;
        OpenLedger L;
        NewLedgerSpec spec = new_ledger_spec("HARBOUR STREET HARDWARE", 12, 31, 26);
        // Fixed, so the header does not depend on when the demo is made.
        spec.createdDate = "01-05-2026";
        spec.createdTime = "09:00:00";
        create_ledger(set.staging_dir(), "DEMO", spec, F, L);
        // The many small writes go to staging files that are not yet installed; the caller's sync
        // choice was handed to the set.
        F.set_sync(false);
        for (const Acct& a : kChart) {
            NewAccount n;
            n.key = a.key;
            n.description = a.description;
            n.amount = a.amount;
            const int c = category_of_number(L, account_number_of_key(a.key));
            if (is_income_or_expense(c)) {
                // a twelfth a month, the cents left over in the last month; the
                // shop's sales and stock follow the season (as the trading does)
                const bool seasonal = std::string(a.key) == "100.01" || std::string(a.key) == "400.01";
                double given = 0;
                for (int m = 1; m <= 11; ++m) {
                    // The weights add up to 12.2 with December's 1.25: 2 x 0.85 + 8 x 1 + 2 x
                    // 1.25. Hence the divisor below; a changed weight needs a changed divisor.
                    const double w = !seasonal ? 1 : m >= 11 ? 1.25 : m <= 2 ? 0.85 : 1.0;
                    n.monthly[static_cast<size_t>(m)] = round_cents(a.amount * w / (seasonal ? 12.2 : 12));
                    given += n.monthly[static_cast<size_t>(m)];
                }
                // Taking what is left makes the months add up to the annual figure exactly: 2200
                // gives eleven months of 183.33 and a December of 183.37. For the shop's 132000,
                // December gets 13524.61 against November's 13524.59.
                n.monthly[12] = round_cents(a.amount - given);
            }
            const AccountResult r = add_account(F, L, n);
            if (r.message != 0) throw std::runtime_error(std::string("the demo chart refuses ") + a.key);
        }
        Books b{F, L, {}};
        // months 1 to 9 closed; October current, November entered ahead
        for (int m = 1; m <= 11; ++m) {
            b.month(m);
            b.record_month();
            if (m == 3) {
                // the van was sold after March: its running costs end there
                close_month(F, L);
                // Done after March's entries are recorded and the month is closed, because those
                // entries still use the account.
                deactivate_account(F, L, lookup_account_key(L, "490.00"));
                continue;
            }
            // Closing has to follow record_month(), so that the month's entries are in the ledger
            // first.
            if (m <= 9 && m != 3) close_month(F, L);
        }
        save_indexes(F, L);
        out.accounts = live_account_count(L);
        out.transactions = b.count;
        out.closedMonths = closed_months(L);
        // Closed after the indexes are saved and the summary figures are read from L, and before
        // the set is installed.
        F.close();
    }
    // Until this line DEMO exists in the staging directory alone; an exception thrown earlier
    // skips the install.
    set.install();
    return out;
}

}  // namespace kes
