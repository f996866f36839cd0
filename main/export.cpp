/*
 * Writes the open ledger's accounts, budgets or transactions to a file in a format picked from a
 * menu. The row functions read the ledger into plain rows, the build functions turn rows into the
 * complete file contents in memory, and the contents then replace the file in one step. Accounts
 * and budgets start a new file, while transactions are added to what the file already holds, so it
 * has to be read before the build. A refused build carries a status instead of contents, and a
 * DosError on the way becomes a message before the menu returns.
 */
#include "main/export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "console/editor.h"
#include "console/menu.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "ledger/calendar.h"
#include "ledger/chart.h"
#include "ledger/money.h"
#include "ledger/records.h"
#include "main/main_module.h"
#include "main/utilities.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/errors.h"
#include "platform/hostfs.h"

namespace kes {

namespace {

constexpr int kLocExport = 8100;
// Ctrl-Z, the end-of-file mark of DOS.
constexpr char kDosEof = 26;

}  // namespace

// ---- rows from the ledger ------------------------------------------------------

std::vector<AccountExportRow> account_export_rows(const LedgerFiles& F, const OpenLedger& L, ExportKind kind) {
    // Rows come out by category and, within one, by position in the chart. The field first holds
    // the annual budget for a budget export, otherwise the opening balance.
    std::vector<AccountExportRow> rows;
    // Budgets are exported for categories 1 and 2 only.
    const int lastCategory = kind == ExportKind::Budgets ? 2 : 4;
    const int closed = closed_months(L);
    for (int c = 1; c <= lastCategory; ++c) {
        // A first position of 0 marks a category without accounts.
        if (L.categoryFirst[c] <= 0) continue;
        for (int pos = L.categoryFirst[c]; pos <= L.categoryLast[c]; ++pos) {
            const AccountRecord a = F.read_account(record_of_position(L, pos));
            AccountExportRow r;
            r.inactive = a.inactiveMonth != 0;
            r.key = a.key;
            r.category = c;
            r.description = a.description;
            if (kind == ExportKind::Budgets) {
                r.first = a.budgetOrOpening;
                // A positive record number means the account has twelve monthly amounts of its
                // own; otherwise the annual figure is split.
                if (a.budgetRecord > 0) {
                    const BudgetRecord b = F.read_budget(a.budgetRecord);
                    for (int m = 1; m <= 12; ++m) r.periods[static_cast<size_t>(m)] = b.budget[static_cast<size_t>(m)];
                } else {
                    // the even split: eleven twelfths to cents, the rest in the twelfth
                    const double part = round_cents(a.budgetOrOpening / 12);
                    for (int m = 1; m <= 11; ++m) r.periods[static_cast<size_t>(m)] = part;
                    // The twelfth month takes up the rounding, so the periods add up to the annual
                    // figure: 1000.00 gives eleven times 83.33, which is 916.63, and then 83.37.
                    r.periods[12] = round_cents(a.budgetOrOpening - 11 * part);
                }
            } else {
                // Income and expense accounts start the year at zero, so their first month is the
                // whole month-end balance.
                r.first = is_income_or_expense(c) ? 0.0 : a.budgetOrOpening;
                double previous = r.first;
                for (int m = 1; m <= closed; ++m) {
                    // Month-end balances are running totals, so each month's movement is the
                    // difference from the one before: an opening 500 with month ends 620 and 590
                    // gives 120 and -30.
                    r.periods[static_cast<size_t>(m)] = round_cents(a.monthEnd[static_cast<size_t>(m)] - previous);
                    previous = a.monthEnd[static_cast<size_t>(m)];
                }
                // In an open year the current month and the one after it have no month-end balance
                // yet, so their amounts come from the running fields. In month 12 there is no
                // following period to put a.later in.
                if (L.yearClosed == 0) {
                    r.periods[static_cast<size_t>(L.currentMonth)] = a.current;
                    if (L.currentMonth < 12) r.periods[static_cast<size_t>(L.currentMonth + 1)] = a.later;
                }
            }
            rows.push_back(r);
        }
    }
    return rows;
}

// With no transactions, any is left unset and the caller must not use the rest. The days serve as
// default limits of the range and the dates are for display.
TransactionSpan transaction_span(const LedgerFiles& F, const OpenLedger& L) {
    TransactionSpan s;
    if (L.oldestTransaction <= 0 || L.newestTransaction <= 0) return s;
    s.any = true;
    s.oldestDate = F.read_transaction(L.oldestTransaction).date;
    s.firstDay = L.transactionDays[L.oldestTransaction];
    s.lastDay = L.transactionDays[L.newestTransaction];
    // The newest transaction may lie past the year end. The span is then cut at the last day of
    // the year, and its date is taken from the header: "12-31-91" gives "12-31". An empty answer
    // for the ending date therefore leaves the later transactions out.
    if (s.lastDay > L.daysInYear) {
        s.newestDate = F.read_header().yearEnd.substr(0, 5);
        s.lastDay = L.daysInYear;
    } else {
        s.newestDate = F.read_transaction(L.newestTransaction).date;
    }
    return s;
}

// Walks the chain from the oldest transaction and gives up to two rows for each, one per side that
// has an account. It relies on the chain being in day order, because the first day past endDay
// ends the walk. A start after the end gives no rows.
std::vector<TransactionExportRow> transaction_export_rows(const LedgerFiles& F, const OpenLedger& L, int startDay,
                                                          int endDay) {
    std::vector<TransactionExportRow> rows;
    const std::string opening = F.read_header().openingDate;
    // The two-digit year at the end of "MM-DD-YY"; a shorter text counts as year 0.
    const int openingYear = opening.size() >= 8 ? std::atoi(opening.substr(6, 2).c_str()) : 0;
    int guard = 0;
    // The guard ends the walk even if the links run in a circle; a link of 0 is the normal end.
    for (int r = L.oldestTransaction; r > 0 && guard <= kMaxTransactions; r = L.transactionBackLinks[1][r], ++guard) {
        const int day = L.transactionDays[r];
        if (day > endDay) break;
        if (day < startDay) continue;
        const TransactionRecord t = F.read_transaction(r);
        const auto md = parse_month_day(t.date, L.februaryDays);
        // A date that does not parse with this year's length of February gives no row.
        if (!md) continue;
        TransactionExportRow row;
        const bool secondYear = in_second_calendar_year(L, md->month, md->day);
        // Dates past the turn of the calendar year get the next year, and the remainder handles
        // the century: opening year 99 plus 1 gives 0.
        row.year2 = (openingYear + (secondYear ? 1 : 0)) % 100;
        row.month = md->month;
        row.day = md->day;
        row.description = t.description;
        row.checkNumber = t.checkNumber;
        row.amount = t.amount;
        // Both rows share date, text and amount; only key and side differ, so the one row object
        // is reused.
        for (int side = 1; side <= 2; ++side) {
            const std::string& key = side == 1 ? t.firstKey : t.secondKey;
            if (account_number_of_key(key) < 100) continue;  // no account on this side
            row.key = key;
            row.side = side;
            rows.push_back(row);
        }
    }
    return rows;
}

// ---- the file ---------------------------------------------------------------------

ExportFile build_account_export(ExportKind kind, ExportFormat f, bool debitCredit,
                                const std::vector<AccountExportRow>& rows, DbaseDate today) {
    ExportFile out;
    // The number of records is known beforehand, so the header is final at once and needs no later
    // correction.
    if (is_dbase(f)) out.bytes = dbase_header(f, export_fields(kind, debitCredit), static_cast<uint32_t>(rows.size()), today);
    for (const AccountExportRow& r : rows) out.bytes += account_record(r, f);
    out.written = static_cast<int>(rows.size());
    return out;
}

// Returns the complete new contents: what the file held, followed by the new rows. Nothing on disk
// is touched here, so a refusal leaves the file as it is. A missing value for existing means there
// is no file.
ExportFile build_transaction_export(const std::optional<std::string>& existing, ExportFormat f, bool debitCredit,
                                    const std::vector<TransactionExportRow>& rows, DbaseDate today) {
    ExportFile out;
    const bool hasBytes = existing && !existing->empty();
    uint32_t before = 0;
    bool appending = false;
    if (is_dbase(f)) {
        if (hasBytes) {
            // The first byte tells the two dBASE versions apart, 2 or 3. A file of the other
            // version is refused before its size or fields are looked at.
            const int version = static_cast<unsigned char>((*existing)[0]);
            if ((version == 3 && f == ExportFormat::Dbase2) || (version == 2 && f == ExportFormat::Dbase3)) {
                out.status = ExportStatus::WrongDbaseVersion;
                return out;
            }
        }
        // A dBASE file of 128 bytes or fewer is not added to: the contents start again with a new
        // header whose count of 0 is set further down.
        if (!existing || existing->size() <= 128) {
            out.bytes = dbase_header(f, export_fields(ExportKind::Transactions, debitCredit), 0, today);
        } else {
            // records of another layout under the header would make the
            // file unreadable: only a file of the same fields is added to
            if (!dbase_layout_matches(*existing, f, export_fields(ExportKind::Transactions, debitCredit))) {
                out.status = ExportStatus::DbaseOtherLayout;
                return out;
            }
            out.bytes = *existing;
            before = dbase_record_count(out.bytes, f);
            appending = true;
        }
    } else if (existing) {
        out.bytes = *existing;
        appending = true;
    }
    // records go after the last one, not after an end-of-file mark
    if (appending && !out.bytes.empty() && out.bytes.back() == kDosEof) out.bytes.pop_back();
    for (const TransactionExportRow& r : rows) out.bytes += transaction_record(r, f);
    out.written = static_cast<int>(rows.size());
    if (is_dbase(f)) {
        // Added in 64 bits, so the sum cannot wrap before it is compared. A dBASE II file takes at
        // most 65535 records: 65000 on file and 600 new ones are refused.
        const uint64_t total = static_cast<uint64_t>(before) + rows.size();
        if (f == ExportFormat::Dbase2 && total > 0xFFFF) {
            out.status = ExportStatus::DbaseFull;
            out.bytes.clear();
            out.written = 0;
            return out;
        }
        // Comes after the rows are added, so the header's count covers old and new records alike.
        dbase_set_count(out.bytes, f, static_cast<uint32_t>(total), today);
    }
    return out;
}

void write_export_file(const fs::path& file, const std::string& bytes) {
    // the file a link of the user's own names is replaced, any other link refused
    replace_file_atomically(output_file_target(file, kLocExport), bytes, kLocExport, true);
}

// A negative descriptor counts as no file, and the export then starts a new one. A failed read
// throws instead: returning the part already read would let the later replacement drop the
// remainder of the file.
std::optional<std::string> read_existing_export(const fs::path& file) {
    const int fd = open_output_file(file, O_RDONLY, kLocExport);
    if (fd < 0) return std::nullopt;
    std::string data;
    const bool ok = read_fd_to_end(fd, data, SIZE_MAX);
    // Saved because close may change errno before it is reported.
    const int e = errno;
    ::close(fd);
    if (!ok) {
        errno = e;
        throw_errno(kLocExport, file.string());
    }
    return data;
}

// ---- the screens ----------------------------------------------------------------------

namespace {

DbaseDate today() {
    const DateTime now = clock_now();
    // The year goes down to two digits: 2024 becomes 24.
    return {now.year % 100, now.month, now.day};
}

// A message shown like the numbered ones, then a key.
void tell(const std::string& text) {
    show_text(text);
    wait_key();
    show_message(kMsgNone);
}

std::string failure_text(const DosError& e) {
    switch (e.code) {
        case kErrDiskFull: return "EXPORT NOT WRITTEN: DISK FULL.  Press any key.";
        case kErrWriteProtected: return "EXPORT NOT WRITTEN: DISK WRITE PROTECTED.  Press any key.";
        case kErrNotReady: return "EXPORT NOT WRITTEN: DISK NOT READY.  Press any key.";
        case kErrPathAccess:
            // Shows the file name without its directory, shortened to 28 characters.
            return "EXPORT NOT WRITTEN: " + fit_middle(fs::path(e.file).filename().string(), 28) +
                   " IS A LINK NOT FOLLOWED.  Press any key.";
        default: return "EXPORT NOT WRITTEN: DISK ERROR " + std::to_string(e.code) + ".  Press any key.";
    }
}

// "MM-DD" month first in the user's order.
std::string shown_date(const std::string& monthFirst) {
    // "06-30" is shown as "30-06" when the user's order is day first.
    return state().dateFormatMonthFirst ? monthFirst : monthFirst.substr(3, 2) + "-" + monthFirst.substr(0, 2);
}

// One date of the range at row, after its prompt. The fiscal day, the
// default for an empty answer, or -1 for Esc.
int ask_range_date(int row, const std::string& prompt, int emptyDay) {
    StateBlock& s = state();
    print_at(row, 1, colour(1), prompt);
    FieldSpec f;
    f.row = row;
    f.col = static_cast<int>(prompt.size()) + 2;
    f.width = 5;
    f.cls = 'Y';
    f.separator = '-';
    for (;;) {
        const FieldResult r = edit_field(f);
        if (r.exitCode == kExitEsc) return -1;
        // A blank answer accepts the limit the caller passed in, here the first or last day of the
        // span.
        if (r.text.find_first_not_of(' ') == std::string::npos) {
            show_value(row, f.col + 1, "", 5);
            return emptyDay;
        }
        // Brings the answer to two digits, a dash and two digits, which the fixed positions in the
        // next line depend on: a day-first "30-06" becomes "06-30".
        const std::string typed = normalize_segments(r.text, '-', {Segment{2, '0', true}, Segment{2, '0', true}});
        const std::string md = s.dateFormatMonthFirst ? typed : typed.substr(3, 2) + "-" + typed.substr(0, 2);
        const auto d = parse_month_day(md, s.februaryDays);
        if (d) {
            show_value(row, f.col + 1, typed, 5);
            // Gives the day counted within the fiscal year, the same count as transactionDays, so
            // the limits compare directly with the transactions.
            return fiscal_day(d->month, d->day, s.fiscalStartDay, s.februaryDays);
        }
        // An impossible date stays in the field in its tidied form, to be corrected.
        f.text = typed;
        sound();
    }
}

void show_in_progress() {
    const std::string t = " EXPORT IN PROGRESS ";
    print_at(13, (80 - static_cast<int>(t.size())) / 2 + 1, state().attrHighlight, t);
}

// Carries one export from the path to the written file. Each way out returns to export_menu, and
// up to the final write the target file is only read.
void run_export(ExportKind kind, ExportFormat format) {
    StateBlock& s = state();
    LedgerFiles& F = ledger_files();
    clear();
    PathDialogue d;
    d.pathDefault = s.ledgerDir;
    d.suffix = "FOR EXPORT ";
    d.emptyPath = s.ledgerDir;
    d.listTitle = "EXISTING FILES";
    d.namePrompt = "EXPORT FILE NAME? ";
    d.extension = export_extension(format);
    const PathAndName where = choose_path_and_name(d);
    if (where.escaped || where.pathRefused) {
        // The current directory goes back to the ledger's whether or not a file was chosen; the
        // same call follows below for a completed choice.
        change_drive_and_dir(s.ledgerDir);
        return;
    }
    const auto host = dos_to_host(where.dir);
    change_drive_and_dir(s.ledgerDir);
    if (!host) {
        show_message(kMsgPathNotFound);
        return;
    }
    const fs::path file = path_ci(*host, where.name + "." + export_extension(format));
    const bool debitCredit = s.notationDebitCredit != 0;
    try {
        ExportFile out;
        if (kind == ExportKind::Transactions) {
            // Read before any question, since it supplies both the dates shown and the defaults
            // for empty answers.
            const TransactionSpan span = transaction_span(F, s);
            if (!span.any) return;  // a ledger without transactions exports nothing
            clear();
            print_at(2, 1, colour(1), "Transactions on file for ");
            print_at(2, 26, colour(2), shown_date(span.oldestDate) + " to " + shown_date(span.newestDate));
            const int start = ask_range_date(4, "Starting date, inclusive (" + s.dateFormatText + "):", span.firstDay);
            if (start < 0) return;
            const int end = ask_range_date(5, "  Ending date, inclusive (" + s.dateFormatText + "):", span.lastDay);
            if (end < 0) return;
            // Accounts and budgets have no such step: their new contents replace whatever the file
            // held.
            const auto existing = read_existing_export(file);
            out = build_transaction_export(existing, format, debitCredit, transaction_export_rows(F, s, start, end), today());
            // Each refused status returns before write_export_file, because out.bytes then holds
            // no export.
            if (out.status == ExportStatus::WrongDbaseVersion) {
                tell(std::string("DBF file exists but not ") +
                     (format == ExportFormat::Dbase2 ? "dBASE II format" : "dBASE III format") + "  Press any key.");
                return;
            }
            if (out.status == ExportStatus::DbaseOtherLayout) {
                tell("DBF file exists but not a transactions export  Press any key.");
                return;
            }
            if (out.status == ExportStatus::DbaseFull) {
                tell("DBF file cannot hold more records.  Press any key.");
                return;
            }
        } else {
            out = build_account_export(kind, format, debitCredit, account_export_rows(F, s, kind), today());
        }
        show_in_progress();
        write_export_file(file, out.bytes);
    } catch (const DosError& e) {
        // Covers the ledger reads as well as the export file. Exceptions of other types are not
        // caught here.
        tell(failure_text(e));
    }
}

}  // namespace

// Shows the menu again after each export, finished or not, until show_menu gives 0 or less.
void export_menu(ExportKind kind) {
    StateBlock& s = state();
    const std::string title = std::string(kind == ExportKind::Accounts   ? "ACCOUNTS"
                                          : kind == ExportKind::Budgets ? "BUDGETS"
                                                                        : "TRANSACTIONS") +
                              " EXPORT FORMAT";
    for (;;) {
        // Entry numbers and ExportFormat values are the same, from 1 to kExportFormats, so a
        // choice can be cast directly. The texts are filled in on each round because currentMenu
        // belongs to the shared state.
        for (int i = 1; i <= kExportFormats; ++i)
            s.currentMenu[static_cast<size_t>(i)] = export_menu_text(static_cast<ExportFormat>(i));
        clear();
        const int choice = show_menu(title, kExportFormats, 3);
        if (choice <= 0) return;
        run_export(kind, static_cast<ExportFormat>(choice));
    }
}

void accounts_export() { export_menu(ExportKind::Accounts); }
void budgets_export() { export_menu(ExportKind::Budgets); }
void transactions_export() { export_menu(ExportKind::Transactions); }

}  // namespace kes
