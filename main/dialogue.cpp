// The ledger dialogue: choosing a directory and a ledger name, and the
// dialogue that creates a new ledger.
#include "ledger/records.h"
#include "console/editor.h"
#include "console/messages.h"
#include "console/path_dialogue.h"
#include "console/screen.h"
#include "console/settings.h"
#include "console/state.h"
#include "ledger/newset.h"
#include "platform/errors.h"
#include "ledger/store.h"
#include "ledger/lock.h"
#include "main/main_module.h"
#include "main/rules.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/hostfs.h"

namespace kes {

namespace {

// Startup-path presets: read at the first entry, used by the first dialogue.
std::string g_presetDir, g_presetName;

// Stops at column 79, so column 80 of the row keeps what it had.
void blank_row(int row) { print_at(row, 1, colour(1), std::string(79, ' ')); }

// Blanks the row before printing, so a short text leaves no tail of a longer one behind it. It
// does not wait for a key: the caller has to blank the row again, as ledger_title_and_categories
// does through messageShown.
void show_on_message_line(const std::string& text) {
    sound();
    blank_row(state().screenLines);
    print_at(state().screenLines, 1, colour(3), text.substr(0, 79));
}

void draw_banner() {
    const int c3 = colour(3);
    const std::string l1 = "K E S T R E L", l2 = "Double-entry bookkeeping    Version 1.0";
    // With both border characters the box is 52 wide: (80 - 50 - 2) / 2 + 1 puts its left edge in
    // column 15 and its right edge in column 66.
    const int width = 50, left = (80 - width - 2) / 2 + 1;
    auto centred = [&](const std::string& t) {
        // The subtraction is unsigned, so a text may not be longer than width. The 13 characters
        // of l1 give 18 spaces on the left, and pad_right fills the rest.
        const std::size_t lpad = (static_cast<std::size_t>(width) - t.size()) / 2;
        return pad_right(std::string(lpad, ' ') + t, static_cast<std::size_t>(width), ' ');
    };
    print_at(18, left, c3, "\xC9" + std::string(width, '\xCD') + "\xBB");
    print_at(19, left, c3, "\xBA" + centred(l1) + "\xBA");
    print_at(20, left, c3, "\xBA" + centred(l2) + "\xBA");
    print_at(21, left, c3, "\xC8" + std::string(width, '\xCD') + "\xBC");
}

// Host directory of the state's ledgerDir.
std::optional<fs::path> ledger_host_dir() { return dos_to_host(state().ledgerDir); }

}  // namespace

// The values last for one use: ledger_dialogue hands out pointers to them and choose_path_and_name
// clears them through those pointers.
void set_startup_presets(const std::string& dir, const std::string& name) {
    g_presetDir = dir;
    g_presetName = name;
}

void show_ledger_in_use(const std::string& name, LockResult r) {
    clear();
    const std::string t = r == LockResult::InUse
                              ? " LEDGER " + name + " IS IN USE BY ANOTHER RUN OF KESTREL. "
                              : " LEDGER " + name + " CANNOT BE LOCKED FOR USE. ";
    // The size is subtracted unsigned and then cast to int, so a text longer than 80 gives a
    // negative column that max turns into 1. A text of 50 starts at column 15.
    print_at(12, std::max(1, static_cast<int>(80 - t.size()) / 2), colour(3), t);
    print_at(14, std::max(1, (80 - 26) / 2), colour(1), "PRESS ANY KEY TO CONTINUE.");
    wait_key();
}

// Runs the path step, the file list and the name step in turn. Esc at the name goes back to the
// path, Esc at the path ends with escaped set, and a refused path ends with pathRefused. Callers
// must test both flags before they use dir and name.
PathAndName choose_path_and_name(const PathDialogue& d) {
    PathAndName out;
    // Clears the caller's own strings, not copies, so a preset is gone for later calls too. Either
    // pointer may be null.
    auto drop_presets = [&] {
        if (d.presetDir) d.presetDir->clear();
        if (d.presetName) d.presetName->clear();
    };
    PathStep path;
    path.prompt = "DRIVE:\\PATH " + d.suffix;
    path.fallbackText = d.pathDefault;
    path.emptyPath = d.emptyPath;
    path.preset = d.presetDir;
    for (;;) {
        const PathEntered entered = enter_path(path);
        // A refused preset directory takes the preset name with it, so that name is not tried in
        // whatever directory the user types instead.
        if (entered.presetRefused) drop_presets();
        if (entered.escaped) {
            out.escaped = true;
            return out;
        }
        if (entered.refused) {
            out.pathRefused = true;
            return out;
        }
        const std::string& dir = entered.dir;

        // list step
        const bool presetName = d.presetName && !d.presetName->empty();
        // a refused preset name is said so, as a typed one is, before the user is asked
        int presetMessage = 0;
        if (presetName) {
            const NameCheck nc = check_ledger_name(*d.presetName);
            if (!nc.beep && nc.message == 0) {
                // On this way out no list was drawn and no prompt shown, so nameRow keeps its
                // initial value.
                out.dir = dir;
                out.name = nc.name;
                drop_presets();
                return out;
            }
            presetMessage = kMsgInvalidFilename;
            drop_presets();
        }
        // Needed also when there was no preset name: path.preset still points at the preset
        // directory, and Esc at the name step would otherwise meet it again.
        drop_presets();
        print_at(kListTitleRow, 1, colour(2), fit_middle(d.listTitle + " IN " + dir, 79));
        // the list shows the directory as it is now (files other programs
        // made meanwhile too); a new ledger a stopped run left half in place
        // is finished or removed first
        if (const auto host = dos_to_host(dir)) {
            refresh_listing(*host);
            recover_new_ledger_sets(*host);
        }
        const int rc = list_files(dir, d.extension, kListRow, kListLastRow);
        if (rc == kDosPathNotFound) {
            show_message(kMsgPathNotFound);
            // The path that was not found goes back into the field, so it can be corrected instead
            // of typed again.
            path.text = dir;
            continue;
        }
        const int n = count_listed_files(dir, d.extension);
        // The prompt row follows from the number of files listed, so the count has to use the same
        // directory and extension as the list above.
        const int nameRow = name_prompt_row(n);
        NameStep step;
        step.row = nameRow;
        step.prompt = d.namePrompt;
        step.rule = check_ledger_name;
        step.soundSetting = true;
        step.echoName = true;
        step.message = presetMessage;
        const NameEntered named = enter_name(step);
        if (!named.escaped) {
            out.dir = dir;
            out.name = named.name;
            out.nameRow = nameRow;
            return out;
        }
        // Esc: back to the path
        clear();
        // Removes a path left over from an earlier "not found" round.
        path.text.clear();
    }
}

// Returns once a ledger is open; the other ways out go through exit_system. The outer loop closes
// the files and draws the screen afresh, the inner one asks. Setting restart leads back to the
// outer loop, while a plain continue asks again on the screen as it stands.
void ledger_dialogue() {
    StateBlock& s = state();
    // The ledger open when the dialogue began: Esc reopens it, also after a
    // choice that was refused (which changes ledgerName and ledgerDir).
    std::string prevName = s.ledgerName, prevDir = s.ledgerDir, prevFile = s.ledgerFile;
    for (;;) {
        ledger_files().close();
        clear();
        const bool first = s.mainMenuReached == 0;
        if (first) draw_banner();
        bool restart = false;
        while (!restart) {
            PathDialogue d;
            d.pathDefault = s.ledgerDir;
            d.suffix = "TO LEDGER ";
            d.emptyPath = s.homeDir;
            d.listTitle = "LEDGERS ON FILE";
            d.namePrompt = "LEDGER FILE NAME? ";
            d.extension = "GL";
            // Pointers to the file's own strings, so presets used up in one round stay empty in
            // the next.
            d.presetDir = &g_presetDir;
            d.presetName = &g_presetName;
            const PathAndName r = choose_path_and_name(d);
            if (r.escaped) {
                // Before the main menu was reached, or with no earlier ledger, Esc has nothing to
                // go back to and ends the program.
                if (first || prevFile == "NONE") exit_system();
                s.ledgerName = prevName;
                s.ledgerDir = prevDir;
                s.ledgerFile = prevFile;
                change_drive_and_dir(s.ledgerDir);
                if (open_ledger(true)) return;
                // prevFile changes as well, so the next Esc ends the program instead of trying the
                // same ledger again.
                s.ledgerFile = prevFile = "NONE";  // it cannot be reopened either
                restart = true;
                continue;
            }
            if (r.pathRefused) {
                if (!confirm_continue()) exit_system();
                restart = true;
                continue;
            }
            // The state has to take the choice before ledger_host_dir is called, since that
            // converts s.ledgerDir.
            s.ledgerName = r.name;
            s.ledgerFile = r.name;
            s.ledgerDir = r.dir;
            const auto host = ledger_host_dir();
            if (!host) {
                show_message(kMsgPathNotFound);
                continue;
            }
            // lock files that stopped runs left for names held meanwhile
            remove_stale_lock_files(*host);
            // Locked before it is known whether the ledger exists, so a name still without files
            // is held during the whole set-up. new_ledger_dialogue releases that lock when it is
            // cancelled.
            const LockResult lr = lock_ledger(*host, r.name);
            if (lr != LockResult::Locked) {
                show_ledger_in_use(r.name, lr);
                // Marks that no ledger is open now. prevFile still names the earlier one, so Esc
                // in the next round can reopen it.
                s.ledgerFile = "NONE";
                restart = true;
                continue;
            }
            // a name without a ledger gets its files only once the new
            // ledger is set up (nothing is left of a dialogue not finished);
            // a name with any of the six files is opened, and one whose
            // header is missing or empty is refused there as damaged
            if (ledger_name_taken(*host, r.name)) {
                if (open_ledger(false)) return;
                restart = true;
            } else {
                if (new_ledger_dialogue(false)) return;
                // "NONE" is also what new_ledger_dialogue leaves after a failed write or a refused
                // lock. If the name is still set, for instance because open_ledger failed, the
                // outer loop starts over.
                if (s.ledgerFile == "NONE") clear();  // cancelled: choose again
                else restart = true;
            }
        }
    }
}

// Esc at either step returns false. The title goes into the state as soon as it is accepted, so a
// second call offers it again, while the starting numbers are stored only when the whole set
// passes. With copy set, only the title is asked for.
bool ledger_title_and_categories(bool copy, const std::function<void()>& titleAccepted) {
    StateBlock& s = state();
    const std::string prompt = "LEDGER NAME? ";
    print_at(3, 1, colour(1), prompt);
    FieldSpec f;
    f.row = 3;
    f.col = static_cast<int>(prompt.size()) + 1;
    f.width = 30;
    f.text = s.ledgerTitle;
    for (;;) {
        const FieldResult r = edit_field(f);
        if (r.exitCode == kExitEsc) return false;
        const std::string t = trim_spaces(r.text);
        // The text goes back untrimmed, so a refused title can be edited further.
        f.text = r.text;
        // "<copy>" marks a copied chart: a title may not be that
        if ((r.exitCode == kExitEnter || r.exitCode == kExitDown) && !t.empty() && t != "<copy>") {
            s.ledgerTitle = t;
            // The value stands one column right of the field's col: the 13 characters of the
            // prompt give col 14 and a value at column 15.
            show_value(3, f.col + 1, t, 30);
            if (titleAccepted) titleAccepted();
            break;
        }
        sound();
    }
    if (copy) return true;

    print_at(5, 1, colour(2), "ACCOUNT CATEGORIES - STARTING NUMBERS");
    // Edits go to a copy, so Esc or refused ranges leave s.categoryStart as it was. Index 0 has no
    // row; 1 to 4 stand on rows 6 to 9.
    std::array<int16_t, 5> starts = s.categoryStart;
    for (int i = 1; i <= 4; ++i) {
        print_at(5 + i, 1, colour(1), pad_right(s.categoryNames[static_cast<std::size_t>(i)], 11, '.'));
        print_at(5 + i, 13, colour(7), pad_left(std::to_string(starts[static_cast<std::size_t>(i)]), 3));
    }
    int i = 1;
    bool messageShown = false;
    for (;;) {
        FieldSpec nf;
        nf.row = 5 + i;
        nf.col = 12;
        nf.width = 3;
        nf.cls = 'Y';
        nf.text = pad_left(std::to_string(starts[static_cast<std::size_t>(i)]), 3);
        const FieldResult r = edit_field(nf);
        if (r.exitCode == kExitEsc) return false;
        int v = 0;
        // Characters other than digits are skipped: "  5" gives 5 and three blanks give 0. The
        // field width of 3 keeps the value at 999 or below, so it fits int16_t.
        for (char c : r.text)
            if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
        starts[static_cast<std::size_t>(i)] = static_cast<int16_t>(v);
        show_value(5 + i, 13, pad_left(std::to_string(v), 3), 3);
        // Moving up or down keeps the number typed but does not check it; the cursor stops at the
        // first and last row.
        if (r.exitCode == kExitDown) {
            i = std::min(i + 1, 4);
            continue;
        }
        if (r.exitCode == kExitUp) {
            i = std::max(i - 1, 1);
            continue;
        }
        if (r.exitCode != kExitEnter) continue;
        // Enter on any row checks all four numbers together. On a refusal the cursor goes to the
        // row the check names, and the message stays until a set passes.
        const RangeCheck rc = check_category_ranges(s, starts);
        if (!rc.text.empty()) {
            show_on_message_line(rc.text);
            messageShown = true;
            i = rc.cursor;
            continue;
        }
        if (messageShown) blank_row(s.screenLines);
        // Starts and ends are stored as a pair, so the state does not hold ends worked out from
        // other starts.
        s.categoryStart = starts;
        s.categoryEnd = rc.ends;
        return true;
    }
}

// yearEnd goes in and out month first: what comes in is the default, what goes out is the accepted
// date. The date also sets the calendar fields of the state. Esc returns false before yearEnd, fy
// or the state is touched.
bool year_end_dialogue(int row, std::string& yearEnd, FiscalYear& fy) {
    StateBlock& s = state();
    // Clears up to five rows for a repeated call, but stops above the message line.
    for (int r = row; r <= row + 4 && r < s.screenLines; ++r) blank_row(r);
    const std::string prompt = "YEAR END DATE (" + s.dateFormatText + "-YY)? ";
    print_at(row, 1, colour(1), prompt);
    const int col = static_cast<int>(prompt.size()) + 1;
    const DateEntry e = enter_date(row, col, yearEnd.empty() ? std::string() : swap_day_month(yearEnd));
    if (e.escaped) return false;
    show_value(row, col + 1, e.typed, 8);
    const std::string& md = e.monthFirst;
    // Fixed positions: "06-30-91" gives month 6, day 30 and year 91.
    fy = fiscal_year_from_year_end(std::stoi(md.substr(0, 2)), std::stoi(md.substr(3, 2)), std::stoi(md.substr(6, 2)));
    // Compared before yearEnd is overwritten. A default accepted unchanged still sets the state
    // below, but skips the opening date display and its wait for a key.
    const bool changed = md != yearEnd;
    yearEnd = md;
    s.februaryDays = static_cast<int16_t>(fy.febDays);
    s.daysInMonth[2] = static_cast<int16_t>(fy.febDays);
    s.monthStartDay = month_start_days(fy.febDays);
    s.fiscalStartDay = static_cast<int16_t>(fy.fiscalStartDay);
    s.daysInYear = static_cast<int16_t>(days_in_year(fy.febDays));
    s.februaryDifference = static_cast<int16_t>(fy.febDiff);
    s.monthEnds = fy.monthEnds;
    s.longestDescription = 0;
    s.yearLabel = fy.yearLabel;
    if (!changed) return true;
    const std::string o = "OPENING DATE: ";
    print_at(row + 2, 1, colour(1), o);
    print_at(row + 2, static_cast<int>(o.size()) + 1, colour(2), swap_day_month(fy.openingText));
    print_at(row + 4, 1, colour(1), "YEAR: ");
    print_at(row + 4, 7, colour(2), fy.yearLabel);
    press_space();
    return true;
}

// Expects ledgerDir and ledgerFile to name the ledger and its lock to be held. With copy the files
// already exist and get a title and a year; without it they are built at the end. The result is
// true only when open_ledger succeeds.
bool new_ledger_dialogue(bool copy) {
    StateBlock& s = state();
    const auto host = ledger_host_dir();
    if (!host) return false;
    auto heading = [&] {
        clear();
        print_at(1, 1, colour(2), std::string("OPENING A NEW LEDGER") + (copy ? " WITH CHART OF ACCOUNTS COPIED" : ""));
    };
    auto cancel = [&] {
        ledger_files().close();
        // nothing was written: a new ledger gets its files only at the end,
        // and a copied chart stays whole, to be set up at a later opening
        unlock_ledger();
        s.ledgerFile = "NONE";
        return false;
    };
    heading();
    if (!copy) {
        // Index 0 is a filler. Each end lies one below the next start: 100-399, 400-799, 800-899
        // and 900-999.
        s.categoryStart = {0, 100, 400, 800, 900};
        s.categoryEnd = {0, 399, 799, 899, 999};
        s.accountNumbers.fill(0);
        s.accountRecords.fill(0);
        // The chart begins with a single account, 99900 at position 1, so category 4 runs from
        // position 1 to 1. The zeros mark categories without accounts.
        s.accountNumbers[1] = 99900;
        s.accountRecords[1] = kFirstAccountRecord;
        s.categoryFirst = {0, 0, 0, 0, 1};
        s.categoryLast = {0, 0, 0, 0, 1};
        s.accountCount = 1;
    }
    // Cleared once, ahead of the loop: the previous ledger's title is not offered, but one
    // accepted before an Esc is.
    s.ledgerTitle.clear();
    while (!ledger_title_and_categories(copy)) {
        if (!confirm_continue()) return cancel();
    }
    std::string yearEnd;
    if (copy) {
        LedgerFiles& F = ledger_files();
        F.open(*host, s.ledgerFile, ledger_files_mode());
        // The year end in the copied header becomes the default for the date prompt.
        yearEnd = F.read_header().yearEnd;
        F.close();
    }
    // A copy shows no category rows, so the date moves up to row 5; otherwise it goes below the
    // table that ends on row 9.
    const int row = copy ? 5 : 11;
    FiscalYear fy{};
    while (!year_end_dialogue(row, yearEnd, fy)) {
        if (!confirm_continue()) return cancel();
    }

    const DateTime now = clock_now();
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", now.month, now.day, now.year);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    LedgerFiles& F = ledger_files();
    F.close();
    // Copies, since both state fields change below: the disk message still needs the name after
    // ledgerFile has become "NONE".
    const std::string dosDir = s.ledgerDir, name = s.ledgerFile;
    if (!copy) {
        NewLedgerSpec spec = new_ledger_spec(s.ledgerTitle, fy.endMonth, fy.endDay, fy.endYear);
        spec.categoryStart = s.categoryStart;
        spec.categoryEnd = s.categoryEnd;
        spec.createdDate = date;
        spec.createdTime = time;
        // built where no listing looks and put in place whole: a disk that
        // fills up, or a run stopped, leaves no half-made ledger
        try {
            build_new_ledger(*host, s.ledgerFile, spec);
        } catch (const DosError& e) {
            // These three conditions end in a message and a return to the choice; any other error
            // is passed on to the caller.
            if (e.code != kErrDiskFull && e.code != kErrWriteProtected && e.code != kErrNotReady) throw;
            unlock_ledger();
            s.ledgerFile = "NONE";
            clear();
            const std::string why = e.code == kErrDiskFull ? "DISK FULL" : e.code == kErrNotReady ? "DISK NOT READY"
                                                                                                 : "DISK WRITE PROTECTED";
            print_at(1, 1, colour(3), " " + why + ": THE NEW LEDGER " + name + " COULD NOT BE WRITTEN. ");
            print_at(3, 1, colour(1), "NOTHING OF IT WAS KEPT.");
            print_at(5, 1, colour(1), "PRESS ANY KEY TO CONTINUE.");
            wait_key();
            return false;
        }
        // the ledger exists now: its lock moves from the name to the header
        if (const LockResult lr = lock_ledger(*host, s.ledgerFile); lr != LockResult::Locked) {
            show_ledger_in_use(s.ledgerFile, lr);
            s.ledgerFile = "NONE";
            return false;
        }
        open_ledger_files(*host, s.ledgerFile, F, s);
        F.close();
        // the store names the directory by its host path; the state keeps the DOS one
        s.ledgerDir = dosDir;
        s.ledgerName = s.ledgerFile = name;
    } else {
        // the copied chart stays; the header gets the new year
        NewLedgerSpec spec = new_ledger_spec(s.ledgerTitle, fy.endMonth, fy.endDay, fy.endYear);
        spec.createdDate = date;
        spec.createdTime = time;
        set_up_copied_ledger(*host, s.ledgerFile, spec);
    }
    return open_ledger(false);
}

}  // namespace kes
