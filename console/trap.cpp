#include "console/trap.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <new>
#include <system_error>

#include "console/messages.h"
#include "console/program.h"
#include "console/screen.h"
#include "console/state.h"
#include "platform/dos.h"
#include "platform/errors.h"

namespace kes {

namespace {

// Codes given to failures that are not file-layer errors.
constexpr int kErrOutOfMemory = 7;
constexpr int kErrInternal = 51;

const char* const kContact[3] = {
    "KESTREL Software Support",
    "PO Box 1470, Millbrook Falls",
    "Northvale  NV 10101",
};

struct Trap {
    std::string module = "KESTREL";
    TrapForm form = TrapForm::Main;
    std::map<int, std::function<void()>> closers;
    int nextCloser = 1;
    bool inFatal = false;
    bool keyTaken = false;  // the fatal screen's key was asked for
    std::function<std::string()> diskFullNote;
};

Trap& trap() {
    static Trap t;
    return t;
}

std::string num(int n) { return n >= 0 ? " " + std::to_string(n) : std::to_string(n); }

bool recoverable(int code) {
    switch (trap().form) {
        case TrapForm::Accounts:
            return code == kErrFileNotFound || code == kErrDiskFull || code == kErrWriteProtected || code == kErrNotReady ||
                   code == kErrPathAccess;
        case TrapForm::Reports:
            return code == kErrFileNotFound || code == kErrDiskFull || code == kErrWriteProtected || code == kErrNotReady ||
                   code == kErrPathAccess;
        default:
            return false;
    }
}

// The file layer names files by their host paths; the user sees them as
// DOS names (C:\BOOKS\HOME.GL) wherever a drive maps them.
std::string dos_name(const std::string& file) {
    if (file.find('/') == std::string::npos) return file;
    const std::string dos = host_to_dos(std::filesystem::path(file));
    return dos.empty() ? file : dos;
}

std::string base_name(const std::string& file) {
    const std::string path = dos_name(file);
    const auto at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Directory part of a file name, or the current directory when it has none.
std::string dir_name(const std::string& file) {
    const std::string path = dos_name(file);
    const auto at = path.find_last_of("\\/");
    if (at != std::string::npos) return path.substr(0, at);
    bool ok = false;
    std::string dir = current_path(&ok);
    return ok ? dir : state().ledgerDir;
}

void write_line(int row, int col, int attr, const std::string& text) {
    if (row >= 1 && row <= 25) print_at(row, col, attr, text.substr(0, static_cast<std::size_t>(81 - col)));
}

// DOS error number of a host error; internal when it is not an errno.
int host_code(const std::error_code& ec) {
    const bool errnoValue = ec.category() == std::generic_category() || ec.category() == std::system_category();
    const int code = errnoValue ? dos_code_from_errno(ec.value()) : 0;
    return code ? code : kErrInternal;
}

// The exception being handled as an error of the trap: a DosError as it
// is, a host error of the C++ library (std::filesystem and friends) by its
// errno, anything else as an internal error.
DosError current_error() {
    try {
        throw;
    } catch (const DosError& e) {
        return e;
    } catch (const std::filesystem::filesystem_error& e) {
        return DosError(host_code(e.code()), 0, e.path1().string(), e.what());
    } catch (const std::system_error& e) {
        return DosError(host_code(e.code()), 0, "", e.what());
    } catch (const std::bad_alloc&) {
        return DosError(kErrOutOfMemory, 0, "", "out of memory");
    } catch (...) {
        return DosError(kErrInternal, 0, "", "internal error");
    }
}

[[noreturn]] void fatal_from_current_exception() {
    const DosError e = current_error();
    fatal_error(e.code, e.location, e.file);
}

void on_terminate() {
    if (std::current_exception()) fatal_from_current_exception();
    fatal_error(kErrInternal, 0);
}

}  // namespace

void install_error_trap(const std::string& moduleName, TrapForm form) {
    trap().module = moduleName;
    trap().form = form;
    std::set_terminate(on_terminate);
}

void set_disk_full_note(std::function<std::string()> note) { trap().diskFullNote = std::move(note); }

std::string last_entry_note(bool awaitingWrite, bool lost) {
    if (awaitingWrite) return "THE LAST ENTRY IS RECORDED; IT IS WRITTEN IN FULL ONCE THE DISK HAS ROOM.";
    return lost ? "THE LAST ENTRY WAS NOT RECORDED." : "THE LAST ENTRY WAS RECORDED.";
}

int on_close_all_files(std::function<void()> closer) {
    const int id = trap().nextCloser++;
    trap().closers[id] = std::move(closer);
    return id;
}

void remove_file_closer(int id) { trap().closers.erase(id); }

void close_all_files() {
    // A closer that fails must not keep the others from running.
    auto closers = trap().closers;
    for (auto& [id, close] : closers) {
        try {
            if (close) close();
        } catch (...) {
        }
    }
}

std::string recoverable_error_text(const DosError& e) {
    if (!recoverable(e.code)) return "";
    const bool reports = trap().form == TrapForm::Reports;
    const char* prompt = reports ? " PRESS ANY KEY." : " PRESS <Enter>";
    const std::string lead = trap().module + " MODULE(" + num(e.location) + "): ";
    std::string text;
    switch (e.code) {
        case kErrFileNotFound: {
            std::string name = base_name(e.file);
            if (reports) {
                std::string dir = dir_name(e.file);
                if (dir.empty() || dir.back() != '\\') dir += '\\';  // the root is "C:\" already
                name = dir + name;
            }
            // the whole message and its prompt on the 79 columns of the line:
            // a long file name loses its middle
            const std::size_t fixed = lead.size() + 5 + 11 + std::char_traits<char>::length(prompt);
            text = "FILE " + fit_middle(name, fixed < 79 ? 79 - fixed : 3) + " NOT FOUND.";
            break;
        }
        case kErrDiskFull: text = "DISK FULL."; break;
        case kErrNotReady: text = "DISK NOT READY."; break;
        case kErrWriteProtected: text = reports ? "DISK WRITE PROTECTED." : "DISK WRITE PROTECTED"; break;
        case kErrPathAccess: {
            const std::size_t fixed = lead.size() + 5 + 24 + std::char_traits<char>::length(prompt);
            // the name as given: the DOS form of a link's path would be the file it points at
            const std::string name = std::filesystem::path(e.file).filename().string();
            text = "FILE " + fit_middle(name, fixed < 79 ? 79 - fixed : 3) + " IS A LINK NOT FOLLOWED.";
            break;
        }
        default: break;
    }
    return lead + text + prompt;
}

void end_to_dos(int status) {
    try {
        if (!state().homeDir.empty()) change_drive_and_dir(state().homeDir);
    } catch (...) {
    }
    clear();
    home_cursor();
    end_run(status);
}

void fatal_error(int code, int location, const std::string& file) {
    Trap& t = trap();
    if (t.inFatal) {
        // A failure while the fatal screen is being shown (closing a file,
        // say): what is on the screen stays there until its key.
        if (!t.keyTaken) {
            t.keyTaken = true;
            try {
                wait_key();
            } catch (...) {
            }
        }
        end_run(1);
    }
    t.inFatal = true;
    try {
        const StateBlock& s = state();
        // the file the failing step worked on, so the user knows what to put right
        const std::string fileName = file.empty() ? "" : dos_name(file);
        if (t.form == TrapForm::Launcher) {
            const std::string head = t.module + " MODULE: FATAL ERROR" + num(code) + " ON LINE" + num(location) + ".";
            const std::string tail = " PRESS ANY KEY.";
            const std::size_t room = 79 - std::min<std::size_t>(79, head.size() + tail.size() + 7);
            show_text(head + (fileName.empty() ? "" : " FILE " + fit_middle(fileName, std::max<std::size_t>(room, 3)) + ".") +
                      tail);
            close_all_files();
            t.keyTaken = true;
            wait_key();
            end_to_dos(1);
        }
        const int c2 = colour(2);
        clear();
        write_line(1, 1, c2, "Unexpected error number" + num(code) + " on line number" + num(location) +
                                 " in module " + t.module);
        // asked before the files are closed, which forgets their state
        std::string note;
        try {
            if (t.diskFullNote) note = t.diskFullNote();
        } catch (...) {
        }
        close_all_files();
        try {
            if (!s.homeDir.empty()) change_drive_and_dir(s.homeDir);
        } catch (...) {
        }
        int row = 1;
        // what happened, in plain words, and whether the last entry is on disk
        const char* plain = code == kErrFileNotFound ? "A file it needed was not found (removed, renamed, or its disk is missing)."
                            : code == kErrDiskFull   ? "The disk is full: there was no room to write the file."
                            : code == kErrWriteProtected
                                ? "The disk or the file is write-protected (read-only): it could not be written."
                                : nullptr;
        if (plain) {
            write_line(++row, 1, c2, plain);
            if (!note.empty()) write_line(++row, 1, c2, note);
        }
        const bool working = t.form == TrapForm::Accounts || t.form == TrapForm::Reports;
        if (working && code == kErrMedia)
            write_line(++row, 1, c2, "(Note: This error may also occur if the printer is not ready.)");
        // in the blank row that follows, so the rest of the screen keeps its place
        if (!fileName.empty()) write_line(row + 1, 1, c2, "File: " + fit_middle(fileName, 73));
        if (t.form == TrapForm::Accounts) {
            row += 2;
            write_line(row, 1, c2, "Note: Data may be corrupted.  If in doubt, use backup.");
        }
        row += 2;
        write_line(row, 1, c2, "If possible take corrective action and try again.");
        const std::string lead = "Otherwise, please report error to: ";
        write_line(++row, 1, c2, lead + kContact[0]);
        const int under = static_cast<int>(lead.size()) + 1;
        write_line(++row, under, c2, kContact[1]);
        write_line(++row, under, c2, kContact[2]);
        row += 2;
        const std::string back = "You will be returned to the DOS prompt when you ";
        write_line(row, 1, c2, back);
        write_line(row, 1 + static_cast<int>(back.size()), s.attrHighlight, "PRESS ANY KEY");
        if (t.form == TrapForm::Reports)
            write_line(++row, 1, c2, "Note: Type CLS and press Enter if the screen is blank.");
        t.keyTaken = true;
        wait_key();
    } catch (...) {
        // whatever failed on the way, the screen waits for its key
        if (!t.keyTaken) {
            t.keyTaken = true;
            try {
                wait_key();
            } catch (...) {
            }
        }
    }
    end_to_dos(1);
}

bool unless_disk_full(const std::function<void()>& op, const std::function<bool()>& stands) {
    try {
        op();
        return true;
    } catch (...) {
        const DosError e = current_error();
        if (e.code != kErrDiskFull) throw;
    }
    const bool kept = stands && stands();
    show_text(kept ? "DISK FULL: THE CHANGE STANDS, WRITTEN ONCE THERE IS ROOM.  PRESS ANY KEY."
                   : "DISK FULL: NOTHING WAS CHANGED.  PRESS ANY KEY.");
    wait_key();
    show_message(kMsgNone);
    return false;
}

void run_trapped(const std::function<void()>& body, const std::function<void(int)>& resume) {
    std::function<void()> next = body;
    for (;;) {
        try {
            next();
            return;
        } catch (...) {
            const DosError e = current_error();
            if (!recoverable(e.code)) fatal_error(e.code, e.location, e.file);
            StateBlock& s = state();
            int point = s.errorContext;
            const bool missing = trap().form == TrapForm::Accounts && e.code == kErrFileNotFound && trap().diskFullNote;
            if ((trap().form == TrapForm::Accounts && e.code == kErrDiskFull) || missing) {
                // the notice stays until a key, and says whether the entry
                // being written is on disk (a file gone from under the
                // module, its directory removed, say, is told the same way)
                clear();
                print_at(1, 1, s.attrHighlight,
                         missing ? "FILE " + fit_middle(base_name(e.file), 60) + " NOT FOUND" : std::string("DISK FULL"));
                const std::string note = trap().diskFullNote ? trap().diskFullNote() : std::string();
                if (!note.empty()) print_at(3, 1, colour(1), note.substr(0, 79));
                print_at(note.empty() ? 3 : 5, 1, colour(1), "PRESS ANY KEY TO CONTINUE.");
                wait_key();
                point = kRecoverDiskFull;
            } else {
                const PrintPosition saved = print_position();
                print_at(s.screenLines, 1, colour(1), std::string(79, ' '));
                print_at(s.screenLines, 1, s.attrHighlight, recoverable_error_text(e).substr(0, 79));
                print_position() = saved;
                wait_key();
            }
            if (resume) next = [&resume, point] { resume(point); };
            else next = body;
        }
    }
}

}  // namespace kes
