// Test driver of the console toolkit: runs one toolkit routine, chosen by
// TOOLKIT_SCENARIO, under the scripted console with a prepared state block
// and appends what it returned to results.txt in the current directory.
// Routines that return are called again until the key script runs out.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "console/editor.h"
#include "console/menu.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/trap.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/errors.h"

using namespace kes;

namespace {

// An unset variable gives dflt, but one that is set to nothing gives an empty string: an empty
// TOOLKIT_PATH leaves the menu path empty instead of falling back to "1".
std::string env(const char* name, const std::string& dflt = "") {
    const char* v = std::getenv(name);
    return v ? std::string(v) : dflt;
}

// Unlike env(), this treats a variable set to nothing as unset. Text that does not begin with a
// number makes std::stoi throw.
int env_int(const char* name, int dflt) {
    const std::string v = env(name);
    return v.empty() ? dflt : std::stoi(v);
}

// main() replaces this with an absolute path, so a scenario that changes the current directory
// still appends to the same file.
std::string g_results = "results.txt";

// The file is opened and closed again for each line, so a line is already written when the process
// ends inside a later toolkit call, which is how the endless scenario loops finish.
void out(const std::string& line) {
    std::ofstream f(g_results, std::ios::app);
    f << line << "\n";
}

// Fills the shared state block that the toolkit routines read. It has to run before a scenario,
// since the scenarios change only the few fields they test.
void prepare_state() {
    StateBlock& s = state();
    // Entry n is colour n. The normal attribute comes from entry 1 and the highlight from entry 3,
    // so run_field() prints attrs=23,116 (0x17 and 0x74) as long as the editor leaves both alone.
    const int colours[9] = {-1, 0x17, 0x1E, 0x74, 0x30, 0x74, 0x0F, 0x30, 0x74};
    for (int i = 0; i <= 8; ++i) s.colorTable[static_cast<std::size_t>(i)] = static_cast<int16_t>(colours[i]);
    s.attrNormal = s.colorTable[1];
    s.attrHighlight = s.colorTable[3];
    for (int i = 1; i <= kMessageCount; ++i) s.messages[static_cast<std::size_t>(i)] = kMessages[i];
    const char* months[13] = {"JANUARY", "FEBRUARY", "MARCH",   "APRIL",    "MAY",      "JUNE",     "JULY",
                              "AUGUST",  "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER", "NEXT YEAR"};
    // The state table counts months from 1, so JANUARY lands in slot 1 and NEXT YEAR in slot 13.
    for (int i = 0; i < 13; ++i) s.monthNames[static_cast<std::size_t>(i + 1)] = months[i];
    s.ledgerTitle = "HOUSEHOLD ACCOUNTS";
    s.yearLabel = "1993";
    s.ledgerName = "HOME";
    // Flags in the state block are numbers, -1 for on and 0 for off. Asking for day first
    // therefore turns the month-first flag to 0.
    s.dateFormatMonthFirst = env("TOOLKIT_DDMM") == "1" ? 0 : -1;
    s.insertMode = env("TOOLKIT_INSERT") == "1" ? -1 : 0;
    s.showEditMode = env("TOOLKIT_SHOWMODE") == "1" ? -1.0f : 0.0f;
}

// Each string has one extra character in front of its label: "AACCOUNTS" is "A" followed by
// "ACCOUNTS".
const char* const kMainItems[] = {"AACCOUNTS", "TTRANSACTIONS", "RREPORTS", "BBAR GRAPHS",
                                  "CCLOSE", "UUTILITIES & OPTIONS", "LLEDGER CHANGE"};
const char* const kReportItems[] = {
    "LLIST OF ACCOUNTS", "FFLOW OF CASH", "JJOURNAL OF TRANSACTIONS", "TTRIAL BALANCE", "BBALANCE SHEET",
    "IINCOME & EXPENSE/MONTHLY", "MMONTHLY ASSET & LIABILITY", "NNET ASSET VALUE CHANGES", "CCOMPARE BUDGETS",
    "PPROJECT BUDGETS", "YYTD INCOME & EXPENSE", "AANNUAL ASSET & LIABILITY", "SSELECT ACCOUNTS"};
const char* const kUtilityItems[] = {"LLEDGER DATA", "CCOPY CHART OF ACCOUNTS", "OOPTIONS",
                                     "PPURGE TRANSACTIONS", "RRESET BUDGETS TO ZERO", "AACCOUNTS EXPORT",
                                     "BBUDGETS EXPORT", "TTRANSACTIONS EXPORT"};
// two items share the letter D; the "2" of the second is inside its text
const char* const kExportItems[] = {"DDBASE III (DBF)", "2DBASE 2 (DBF)", "SSDF TEXT", "DDELIMITED TEXT"};

// The array length is deduced from the argument, so the count handed to show_menu() cannot drift
// from the list. Items go into slots 1 to N; slots above N keep what they held.
template <std::size_t N>
int load_menu(const char* const (&items)[N]) {
    for (std::size_t i = 0; i < N; ++i) state().currentMenu[i + 1] = items[i];
    return static_cast<int>(N);
}

// The path holds small numbers as characters, not digits. A path of the bytes 1 and 3 is written
// as "1,3"; the cast keeps values above 127 from printing as negative.
std::string path_text() {
    std::string t;
    for (char c : state().menuPath) {
        if (!t.empty()) t += ",";
        t += std::to_string(static_cast<unsigned char>(c));
    }
    return t;
}

void run_menu() {
    // Any name other than main, reports or utilities selects the export menu.
    const std::string which = env("TOOLKIT_MENU", "main");
    int n = 0;
    std::string title;
    if (which == "main") { n = load_menu(kMainItems); title = "MAIN"; }
    else if (which == "reports") { n = load_menu(kReportItems); title = "REPORTS"; }
    else if (which == "utilities") { n = load_menu(kUtilityItems); title = "UTILITIES & OPTIONS"; }
    else { n = load_menu(kExportItems); title = "EXPORT"; }
    const int depth = env_int("TOOLKIT_DEPTH", 1);
    state().menuPath.clear();
    // Turns digits into the numeric bytes the path uses: "13" becomes 1 and 3. This is done once,
    // before the loop, so each later show_menu() call starts from the path the previous one left.
    for (char c : env("TOOLKIT_PATH", "1")) state().menuPath.push_back(static_cast<char>(c - '0'));

    // A module's hook: F7 sets the clock, F8 draws an indicator, F9 asks for
    // a redraw (the draw hook shows how many), F10 makes the menu return 99.
    int draws = 0;
    MenuHooks hooks;
    // The counter is captured by reference and lives outside the loop, so the numbers run on from
    // one show_menu() call to the next.
    hooks.on_draw = [&] { print_at(24, 60, colour(3), "DRAWN" + std::to_string(++draws)); };
    hooks.on_key = [&](int key) -> MenuKeyResult {
        if (key == key_f(7)) {  // the clock moves on to 12:41 pm; nothing drawn
            clock_set_time(12, 41, 0);
            return MenuKeyAction::Handled;
        }
        if (key == key_f(8)) {
            print_at(23, 36, colour(2), "<F8>:HOOK");
            return MenuKeyAction::Handled;
        }
        if (key == key_f(9)) return MenuKeyAction::Redraw;
        if (key == key_f(10)) return {MenuKeyAction::Return, 99};
        return MenuKeyAction::Ignored;
    };
    for (;;) {
        const int r = show_menu(title, n, depth, hooks);
        out("result " + std::to_string(r) + " path " + path_text());
    }
}

// The field is described once and the returned text is not copied back into it. The insert mode
// and the attributes are shared state, though, so they carry over between calls and are reported
// with each result.
void run_field() {
    FieldSpec f;
    f.row = 10;
    f.col = 5;
    f.width = env_int("TOOLKIT_WIDTH", 10);
    f.cls = env("TOOLKIT_CLASS", "N")[0];
    const std::string sep = env("TOOLKIT_SEP");
    // A zero character stands for no separator; of a longer value only the first character counts.
    f.separator = sep.empty() ? '\0' : sep[0];
    f.pageKeys = env("TOOLKIT_PAGE") == "1";
    f.text = env("TOOLKIT_TEXT");
    f.maxLength = env_int("TOOLKIT_MAXLEN", 0);
    if (env("TOOLKIT_EXITKEYS") == "1") f.exitKeys = {'"', key_f(7)};
    clear();
    for (;;) {
        const FieldResult r = edit_field(f);
        out("text=[" + r.text + "] exit=" + std::to_string(r.exitCode) + " updown=" + std::to_string(r.upDown) +
            " tab=" + std::to_string(r.tab) + " page=" + std::to_string(r.page) +
            " changed=" + std::to_string(r.changed) + " insertMode=" + std::to_string(state().insertMode) +
            " attrs=" + std::to_string(state().attrNormal) + "," + std::to_string(state().attrHighlight));
    }
}

void run_date() {
    for (;;) {
        const DateEntry e = enter_date(5, 10, env("TOOLKIT_TEXT"));
        out(e.escaped ? "escaped" : "date " + e.typed + " " + e.monthFirst);
    }
}

// The clock is read after the entry returns, so the line shows the time the entry left behind. Its
// numbers are not padded: five past nine appears as 9:5:0.
void run_time() {
    for (;;) {
        const TimeEntry e = enter_time(5, 10);
        const DateTime now = clock_now();
        out(e.escaped ? "escaped"
                      : "time " + e.text + " clock " + std::to_string(now.hour) + ":" + std::to_string(now.minute) +
                            ":" + std::to_string(now.second));
    }
}

void run_messages() {
    // Each step waits for one key so the script can take a snapshot first.
    print_at(3, 20, 0x1E, "MARK");
    show_message(kes::kMsgNotInChart);
    const PrintPosition p = print_position();
    out("after message pos " + std::to_string(p.row) + "," + std::to_string(p.col) + " attr " + std::to_string(p.attr) +
        " shown " + std::to_string(message_shown()));
    wait_key();
    clear_message();
    out("after clear shown " + std::to_string(message_shown()));
    wait_key();
    print_at(25, 1, colour(1), "KEEP");
    clear_message();  // nothing shown: leaves the line alone
    wait_key();
    show_text("SOMETHING ELSE");
    wait_key();
    press_space();
    for (;;) out(confirm_continue() ? "yes" : "no");
}

// Unlike the looping scenarios this one can return: a script with keys left after the third wait
// goes back to main(), which ends with status 2.
void run_two_messages() {
    print_at(25, 1, colour(1), "KEEP");
    show_message(0);  // nothing shown: the line is blanked all the same
    out("zero shown " + std::to_string(message_shown()));
    wait_key();
    show_message(kes::kMsgNotInChart);
    show_message(kes::kMsgAccountOnFile);  // shorter than the first
    wait_key();
    clear_message();
    out("cleared shown " + std::to_string(message_shown()));
    wait_key();
}

void run_printer() {
    state().printerType = static_cast<int16_t>(env_int("TOOLKIT_PRINTER_TYPE", 1));
    for (;;) {
        out(wait_printer() ? "print" : "cancelled");
        wait_key();
    }
}

// An unknown name gives the Main form, just as "main" does.
TrapForm form_of(const std::string& name) {
    if (name == "launcher") return TrapForm::Launcher;
    if (name == "accounts") return TrapForm::Accounts;
    if (name == "reports") return TrapForm::Reports;
    if (name == "options") return TrapForm::Options;
    return TrapForm::Main;
}

// std::atexit takes a plain function without arguments, so this relies on the global results path.
// That string is constructed before the handler is registered, and so is destroyed only after the
// handler has run.
void record_exit_dir() { out("exit dir " + dos_current_host_dir().string()); }

void run_trap() {
    const std::string module = env("TOOLKIT_MODULE", "KESTRLC1.OVL");
    install_error_trap(module, form_of(env("TOOLKIT_FORM", "main")));
    const std::string note = env("TOOLKIT_NOTE");
    if (!note.empty()) set_disk_full_note([note] { return note; });
    const int code = env_int("TOOLKIT_CODE", 53);
    const std::string kind = env("TOOLKIT_THROW", "dos");
    state().errorContext = static_cast<int16_t>(env_int("TOOLKIT_CONTEXT", 3));
    // home is the start directory; the work goes on in a sub-directory
    state().homeDir = host_to_dos(dos_current_host_dir());
    // the file the failing step names: a DOS name, a host path below the
    // home directory (as the file layer gives it) or a name alone
    const std::string fileKind = env("TOOLKIT_FILE", "dos");
    const std::string file = fileKind == "host"   ? (dos_current_host_dir() / "BOOKS" / "HOME.GL").string()
                             : fileKind == "bare" ? std::string("HOME.GL")
                                                  : std::string("C:\\BOOKS\\HOME.GL");
    const int hostErrno = env_int("TOOLKIT_ERRNO", ENOENT);
    dos_change_dir("WORK");
    std::atexit(record_exit_dir);
    on_close_all_files([] { out("files closed"); });
    // This closer is registered only to be removed again; its line in the results would mean that
    // the removal had no effect.
    const int other = on_close_all_files([] { out("removed closer ran"); });
    remove_file_closer(other);

    // Always throws. TOOLKIT_CODE matters only for the DosError, which is also what "uncaught"
    // throws, and TOOLKIT_ERRNO only for the filesystem error.
    auto fail = [&] {
        if (kind == "runtime") throw std::runtime_error("stray");
        if (kind == "fs")  // a host error straight from the C++ library
            throw std::filesystem::filesystem_error("remove", file, std::error_code(hostErrno, std::generic_category()));
        throw DosError(code, 7, file, "failed");
    };
    // Thrown before run_trapped() is entered, so the error meets no recovery point.
    if (kind == "uncaught") fail();
    // Counts the recoveries so that only the first fails again. If the trap resumes both times,
    // the results read "body", two "resumed at" lines and "done".
    int resumes = 0;
    run_trapped(
        [&] {
            out("body");
            fail();
        },
        [&](int point) {
            out("resumed at " + std::to_string(point));
            if (++resumes == 1) fail();  // fails again once at the recovery point
        });
    out("done");
    for (;;) wait_key();
}

}  // namespace

int main() {
    g_results = (std::filesystem::current_path() / "results.txt").string();
    Console::get().open_from_environment();
    prepare_state();
    const std::string scenario = env("TOOLKIT_SCENARIO");
    if (scenario == "menu") run_menu();
    else if (scenario == "field") run_field();
    else if (scenario == "date") run_date();
    else if (scenario == "time") run_time();
    else if (scenario == "messages") run_messages();
    else if (scenario == "two_messages") run_two_messages();
    else if (scenario == "printer") run_printer();
    else if (scenario == "trap") run_trap();
    // Reached for an unknown scenario name or when a scenario returns.
    return 2;
}
