// kestrel: the command a user types. Makes the data directory (the home
// directory of the run: settings, startup path, ledgers), enters it and
// starts KESTRL there. The programs are looked for beside this command (the
// build tree) or in the installed program directory.
#include <getopt.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/exit_status.h"

namespace fs = std::filesystem;

#ifndef KES_VERSION
#error "KES_VERSION (the version of project()) is set by the build"
#endif
#ifndef KES_PROGRAM_DIR_REL
// Taken relative to the directory of this command: from /usr/bin it leads to /usr/libexec/kestrel.
#define KES_PROGRAM_DIR_REL "../libexec/kestrel"
#endif

namespace {

void usage(std::FILE* f) {
    std::fprintf(f,
                 "usage: kestrel [--home DIR]\n"
                 "       kestrel --help | --version\n"
                 "\n"
                 "Starts KESTREL, double-entry bookkeeping at an 80x25 text screen, in the\n"
                 "data directory: DIR with --home, otherwise $XDG_DATA_HOME/kestrel, or\n"
                 "~/.local/share/kestrel when XDG_DATA_HOME is not set. The directory is\n"
                 "made when missing and becomes the current directory of the run; it holds\n"
                 "the settings (KEST.DAT, KESTPATH.DAT) and, unless you choose another\n"
                 "path on the first screen, the ledgers.\n"
                 "\n"
                 "kestrel-demo DIR writes the demo books (ledger DEMO) into DIR.\n"
                 "See kestrel(1) for the environment settings, the files and the tools.\n");
}

// The quoted form of a path for a shell command shown to the user.
std::string shell_quoted(const std::string& s) {
    // A string made up only of these characters is shown bare. An empty one is quoted, since bare
    // it would vanish from the command line; a space, "~" or "$" also brings the quotes.
    if (!s.empty() && s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:@%") ==
                          std::string::npos)
        return s;
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote in the path closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Asks the kernel for the running executable instead of trusting argv[0], which may be a bare name
// found through PATH. The link holds an absolute path, so the result still holds after main
// changes directory. Empty when the link cannot be read.
fs::path own_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

// KESTRL beside this command (build tree), else in the installed program
// directory.
fs::path program_dir() {
    const fs::path here = own_dir();
    if (here.empty()) return {};
    if (::access((here / "KESTRL").c_str(), X_OK) == 0) return here;
    // The ".." is folded in the text alone, so error messages show a short path; whether KESTRL is
    // there is left for main to test.
    return (here / KES_PROGRAM_DIR_REL).lexically_normal();
}

// Looks at the directory's own entries, not at subdirectories, and takes the extension in either
// case, so demo.gl counts as well as DEMO.GL. The error_code forms keep an unreadable directory
// from throwing: it counts as having no ledger, which costs no more than an extra hint.
bool has_ledger(const fs::path& dir) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (ext == ".GL" && it->is_regular_file(ec)) return true;
    }
    return false;
}

}  // namespace

// The order matters: options, choice of directory, making it, entering it, finding KESTRL, then
// the hint and the exec. KESTRL inherits the current directory set here, and that is how it comes
// to run in the data directory.
int main(int argc, char** argv) {
    // Values from 256 up lie beyond any character, so the long options cannot collide with a short
    // one such as 'h'.
    enum { kHome = 256, kVersion };
    static const option kOptions[] = {{"home", required_argument, nullptr, kHome},
                                      {"version", no_argument, nullptr, kVersion},
                                      {"help", no_argument, nullptr, 'h'},
                                      {nullptr, 0, nullptr, 0}};
    std::string home;
    argv[0] = const_cast<char*>("kestrel");  // the name getopt's messages start with
    for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
        switch (c) {
            case kHome:
                // "--home=" passes an empty argument. It is refused here because an empty home
                // further down means the option was not given, and the default directory would be
                // used silently.
                if (*optarg == '\0') {
                    std::fprintf(stderr, "kestrel: --home needs a directory\n");
                    usage(stderr);
                    return kes::kExitUsage;
                }
                home = optarg;
                break;
            case kVersion: std::printf("kestrel %s\n", KES_VERSION); return kes::kExitOk;
            case 'h': usage(stdout); return kes::kExitOk;
            default: usage(stderr); return kes::kExitUsage;
        }
    }
    // getopt_long moves operands to the end, so whatever is left from optind on is a stray word
    // such as a directory given without --home.
    if (optind < argc) {
        std::fprintf(stderr, "kestrel: '%s' is not an option\n", argv[optind]);
        usage(stderr);
        return kes::kExitUsage;
    }
    fs::path dir;
    if (!home.empty()) {
        dir = home;
    } else {
        // a relative XDG_DATA_HOME is not valid and is ignored
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* user = std::getenv("HOME");
        // With XDG_DATA_HOME=/data the directory is /data/kestrel; unset, empty or relative, it
        // falls through to HOME.
        if (xdg && *xdg && fs::path(xdg).is_absolute())
            dir = fs::path(xdg) / "kestrel";
        else if (user && *user)
            dir = fs::path(user) / ".local" / "share" / "kestrel";
        else {
            std::fprintf(stderr, "kestrel: neither XDG_DATA_HOME nor HOME is set; give the directory with --home DIR\n");
            return kes::kExitNoLedger;
        }
    }
    std::error_code ec;
    // A directory that already exists is not an error, so later runs pass through here unchanged.
    fs::create_directories(dir, ec);
    // Must be worked out before the chdir: "--home books" started in /tmp is /tmp/books, but
    // resolved afterwards it would come out as /tmp/books/books.
    const fs::path shown = fs::absolute(dir).lexically_normal();
    if (ec) {
        std::fprintf(stderr, "kestrel: cannot make the data directory %s: %s\n", dir.c_str(), ec.message().c_str());
        return kes::kExitFailed;
    }
    if (::chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "kestrel: cannot enter the data directory %s: %s\n", dir.c_str(), std::strerror(errno));
        return kes::kExitFailed;
    }
    const fs::path kestrl = program_dir() / "KESTRL";
    // Tested ahead of the hint below, so a missing program is reported by itself, without advice
    // about ledgers.
    if (::access(kestrl.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "kestrel: cannot start %s: %s\n", kestrl.c_str(), std::strerror(errno));
        return kes::kExitFailed;
    }
    // Shown again once the screens end (they use the terminal's other screen).
    if (!has_ledger("."))
        std::fprintf(stderr,
                     "kestrel: no ledger in %s yet. Create one on the first screen, or end KESTREL and\n"
                     "write the demo books there with: kestrel-demo %s\n",
                     shown.c_str(), shell_quoted(shown.string()).c_str());
    // The argument list must end with a null pointer. None of this command's own options are
    // handed on.
    char* args[] = {const_cast<char*>("KESTRL"), nullptr};
    ::execv(kestrl.c_str(), args);
    // Reached only when execv fails, since on success KESTRL has replaced this process and its
    // exit status is what the caller sees.
    std::fprintf(stderr, "kestrel: cannot start %s: %s\n", kestrl.c_str(), std::strerror(errno));
    return kes::kExitFailed;
}
