// Opening a ledger: the store's checks and loading, the date questions of an
// unset clock, the ledger screen and the year-to-date summary.
#include <cstdio>

#include "console/editor.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "ledger/money.h"
#include "ledger/money_text.h"
#include "ledger/store.h"
#include "ledger/lock.h"
#include "main/main_module.h"
#include "main/rules.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/errors.h"
#include "platform/handover.h"

namespace kes {

namespace {

void print_centred(int row, int attr, const std::string& t) {
    // A text of 20 characters starts at column 30. One longer than 80 gives a negative number
    // after the cast to int, and the max then puts it at column 1.
    print_at(row, std::max(1, static_cast<int>(80 - t.size()) / 2), attr, t);
}

void label_value(int row, const std::string& label, const std::string& value) {
    print_at(row, 1, colour(1), label);
    // The value follows the label with nothing between, so the label must bring its own blank:
    // "LEDGER: " has 8 characters and its value starts at column 9.
    print_at(row, static_cast<int>(label.size()) + 1, colour(2), value);
}

void loading_message(const std::string& what) {
    const int row = state().screenLines;
    // The row is blanked first, since the new text may be shorter than what stood there.
    print_at(row, 1, colour(1), std::string(79, ' '));
    print_at(row, 1, colour(3), " PLEASE WAIT, LOADING " + what + " DATA ");
}

// The repair tool's command for a refused ledger, wrapped to the screen's
// width (host paths can be long); returns the row after the text.
int repair_advice(int row, const std::filesystem::path& dir, const std::string& name) {
    // a path with a blank or a shell character is quoted, so the line can
    // be typed as it stands
    const auto shell_word = [](std::string w) {
        if (w.find_first_of(" '\"\\$`") == std::string::npos) return w;
        std::string q = "'";
        for (char c : w) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    const std::string d = shell_word(dir.string());
    const std::string tool = shell_word((program_dir() / "ledgerrepair").string());
    const std::string lines[] = {
        "TO REPAIR IT, END KESTREL AND RUN:",
        "  " + tool + " " + d + " " + name,
        "IT FIRST COPIES THE LEDGER'S FILES INTO A NEW FOLDER IN THAT DIRECTORY:",
        "  " + name + "-BACKUP-YYYYMMDD-HHMMSS",
    };
    for (const std::string& l : lines) {
        for (size_t at = 0; at < l.size() && row < 24; at += 79) print_at(row++, 1, colour(2), l.substr(at, 79));
    }
    return row;
}

// The refusal of a damaged ledger: the reason and the faults found, each
// wrapped to the screen's width, the repair tool's command, a key.
void show_damaged_ledger(const std::filesystem::path& dir, const std::string& name, const std::string& why,
                         const std::vector<std::string>& faults) {
    clear();
    print_at(1, 1, colour(3), (" LEDGER " + name + " IS DAMAGED AND CANNOT BE OPENED. ").substr(0, 79));
    int row = 3;
    for (const std::string& l : wrap_text(why, 79))
        if (row <= 8) print_at(row++, 1, colour(1), l);
    for (const std::string& f : faults) {
        if (why.find(f) != std::string::npos) continue;  // named in the reason already
        for (const std::string& l : wrap_text(f, 79))
            if (row <= 16) print_at(row++, 1, colour(1), l);
    }
    row = repair_advice(row + 1, dir, name);
    print_at(std::min(row + 1, 24), 1, colour(1), "PRESS ANY KEY TO CONTINUE.");
    wait_key();
}

void blank_message_line() { print_at(state().screenLines, 1, colour(1), std::string(79, ' ')); }

// An unset clock (01-01-1980): today's date and the time are asked first.
void ask_date_and_time() {
    StateBlock& s = state();
    const DateTime now = clock_now();
    if (!(now.year == 1980 && now.month == 1 && now.day == 1)) return;
    const std::string dp = "TODAY'S DATE (" + s.dateFormatText + "-YY)? ";
    print_at(1, 1, colour(1), dp);
    // Esc only sounds and asks again, because the clock must have a date before the ledger is
    // used.
    for (;;) {
        const DateEntry e = enter_date(1, static_cast<int>(dp.size()) + 1, "");
        if (e.escaped) {
            sound();
            continue;
        }
        const std::string full = four_digit_date(e.monthFirst);
        // The full date is cut by position as MM-DD-YYYY: 03-15-1996 gives year 1996, month 3 and
        // day 15, passed in the order year, month, day.
        clock_set_date(std::stoi(full.substr(6, 4)), std::stoi(full.substr(0, 2)), std::stoi(full.substr(3, 2)));
        break;
    }
    const std::string tp = "TIME (HH:MM:SS)? ";
    print_at(2, 1, colour(1), tp);
    while (enter_time(2, static_cast<int>(tp.size()) + 1).escaped) sound();
}

}  // namespace

bool open_ledger(bool reload) {
    StateBlock& s = state();
    LedgerFiles& F = ledger_files();
    const std::string dosDir = s.ledgerDir;
    const auto host = dos_to_host(dosDir);
    if (!host) {
        show_message(kMsgPathNotFound);
        return false;
    }
    const LockResult lr = lock_ledger(*host, s.ledgerFile);
    if (lr != LockResult::Locked) {
        show_ledger_in_use(s.ledgerFile, lr);
        return false;
    }
    if (!reload) loading_message("ACCOUNTS");
    F.close();
    OpenSummary sum;
    try {
        // files the user may only read are opened for viewing: every change is refused
        OpenOptions o;
        o.readOnly = ledger_lock_read_only();
        sum = open_ledger_files(*host, s.ledgerFile, F, s, o);
    } catch (const LedgerRefused& e) {
        F.close();
        switch (e.reason) {
            // a header without a title beside the other files: damaged, not
            // new (a new ledger would replace its records)
            case LedgerRefused::Reason::OldFormat:
                clear();
                print_at(1, 1, colour(1), "LEDGER DATA FORMATTED FOR VERSION 2.0.  RUN DATA CONVERSION UTILITY.");
                print_at(2, 1, colour(1), "PRESS ANY KEY TO CONTINUE.");
                wait_key();
                break;
            case LedgerRefused::Reason::NewerFormat:
                // not damaged: made by a later version, which this one must not change
                clear();
                print_at(1, 1, colour(3),
                         (" LEDGER " + s.ledgerFile + " WAS MADE BY A NEWER VERSION OF KESTREL. ").substr(0, 79));
                print_at(3, 1, colour(1), "IT CANNOT BE OPENED BY THIS VERSION; IT IS LEFT UNCHANGED.");
                print_at(5, 1, colour(1), "PRESS ANY KEY TO CONTINUE.");
                wait_key();
                break;
            case LedgerRefused::Reason::TooManyAccounts:
                clear();
                print_centred(12, colour(3), " LEDGER SELECTED HAS MORE THAN " + num_text(s.maxAccounts) + " ACCOUNTS ");
                press_space();
                break;
            default:
                show_damaged_ledger(*host, s.ledgerFile, e.what(), e.faults);
                break;
        }
        unlock_ledger();
        return false;
    } catch (const DosError& e) {
        // a file of the ledger that is no ledger file (a damaged journal, say)
        if (e.code != kErrBadFile) throw;
        F.close();
        show_damaged_ledger(*host, s.ledgerFile, e.what(), {});
        unlock_ledger();
        return false;
    }
    s.ledgerDir = dosDir;
    s.ledgerName = s.ledgerFile;
    set_february_tables(s);
    if (!reload) blank_message_line();
    if (sum.copyMode) {
        F.close();
        return new_ledger_dialogue(true);
    }

    clear();
    ask_date_and_time();
    clear();
    if (reload) {
        print_centred(13, colour(3), " reloading ledger " + s.ledgerName + "  Please wait... ");
    } else {
        const LedgerHeader h = F.read_header();
        label_value(1, "LEDGER: ", s.ledgerTitle);
        label_value(3, "YEAR ENDING: ", long_date(h.yearEnd));
        label_value(4, "OPENING DATE: ", long_date(h.openingDate));
        label_value(5, "YEAR: ", s.yearLabel);
        label_value(6, "CURRENT MONTH: ", current_month_text(s));
        ledger_summary();
        print_at(18, 1, colour(2),
                 num_text(sum.liveTransactions) + " TRANSACTIONS ENTERED, ROOM FOR" +
                     num_text(s.maxTransactions - sum.liveTransactions) + " MORE");
        press_space();
    }
    s.ledgerJustOpened = -1;
    s.previousMainChoice = 1;
    return true;
}

void ledger_summary() {
    StateBlock& s = state();
    LedgerFiles& F = ledger_files();
    s.attrNormal = static_cast<int16_t>(colour(4));
    const int a = s.attrNormal;
    std::array<AccountRecord, 5> cats{};
    for (int c = 1; c <= 4; ++c) cats[static_cast<std::size_t>(c)] = F.read_account(c);
    const std::array<double, 5> t = year_to_date_totals(s, cats);
    const double values[6] = {t[1], t[2], t[1] - t[2], t[3], t[4], t[3] - t[4]};
    const char* heads[6] = {"   INCOME   ", "   EXPENSE  ", " NET INCOME ", "    ASSET   ", "  LIABILITY ", " NET ASSETS "};

    // six cells of 12 between single lines; a double line after the third
    auto rule = [](char left, char fill, char single, char dbl, char right) {
        std::string r(1, left);
        for (int i = 0; i < 6; ++i) {
            r += std::string(12, fill);
            r += i == 5 ? right : (i == 2 ? dbl : single);
        }
        return r;
    };
    auto cells = [](const std::string* texts) {
        std::string r = "\xBA";
        for (int i = 0; i < 6; ++i) r += texts[i] + (i == 5 || i == 2 ? "\xBA" : "\xB3");
        return r;
    };
    const int top = 9;
    print_at(top, 2, a, rule('\xC9', '\xCD', '\xD1', '\xCB', '\xBB'));
    print_at(top, 33, colour(3), " Year-to-date ");
    const std::string headTexts[6] = {heads[0], heads[1], heads[2], heads[3], heads[4], heads[5]};
    print_at(top + 1, 2, a, cells(headTexts));
    print_at(top + 2, 2, a, rule('\xC7', '\xC4', '\xC5', '\xD7', '\xB6'));
    const std::string blank[6] = {std::string(12, ' '), std::string(12, ' '), std::string(12, ' '),
                                  std::string(12, ' '), std::string(12, ' '), std::string(12, ' ')};
    print_at(top + 3, 2, a, cells(blank));
    for (int i = 0; i < 6; ++i) {
        print_at(top + 3, 3 + 13 * i, colour(2), money_text(values[i], 11));
    }
    print_at(top + 4, 2, a, rule('\xC8', '\xCD', '\xCF', '\xCA', '\xBC'));

    print_at(top + 7, 1, colour(2), balance_text(s.ledgerBalance));
    print_at(top + 8, 1, colour(2),
             num_text(s.accountCount) + " ACCOUNTS IN USE, ROOM FOR" + num_text(s.maxAccounts - s.accountCount) + " MORE.");
}

}  // namespace kes
