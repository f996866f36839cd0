// ledgerimport DIR NAME STATEMENT --bank KEY [options]: a bank statement
// (CSV, OFX or QIF) as transactions. Without --apply it only shows what it
// would post. With --apply every new line is posted as one batch of the
// ledger store, and the lines imported are remembered beside the ledger.
// With --reconcile it changes nothing and reconciles the bank account with
// the statement.
// Exit status (platform/exit_status.h): 0 shown or posted as reported
// (reconciled: no difference); 1 refused (nothing posted); 2 usage; 3
// reconciled with a difference; 4 the ledger is in use by a run of KESTREL.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ledger/transaction_rules.h"
#include "console/settings.h"
#include "console/state.h"
#include "ledger/store.h"
#include "ledger/lock.h"
#include "platform/exit_status.h"
#include "platform/hostfs.h"
#include "tools/statement_import.h"

namespace fs = std::filesystem;
using namespace kes;

namespace {

// The text is itself a printf format, so a percent sign in it has to be doubled: %%Y prints as %Y.
// The caller picks the stream: standard output when help was asked for, standard error when the
// command line was wrong.
void usage(FILE* to) {
    std::fprintf(to,
                 "usage: ledgerimport DIR NAME STATEMENT --bank KEY [options]\n"
                 "  STATEMENT              CSV, OFX or QIF, found from its content\n"
                 "  --rules FILE           account rules, one a line: an account, any conditions\n"
                 "                         (/REGEX/, COLUMN:/REGEX/, in, out, amount:A..B, check:A..B,\n"
                 "                         gst) and a text the description holds\n"
                 "  --other KEY            account for lines no rule matches\n"
                 "  --apply                post the transactions (without it: only show them)\n"
                 "  --allow-duplicates     post lines already on file again\n"
                 "  --date-col C  --description-col C  --amount-col C\n"
                 "  --debit-col C  --credit-col C\n"
                 "                         columns by header name or 1-based number\n"
                 "  --date-format F        strftime form of the dates (default %%Y-%%m-%%d)\n"
                 "  --separator S          field separator (default ,; 'tab' for a tab)\n"
                 "  --decimal-comma        amounts written 1.234,56\n"
                 "  --skip N               lines before the header row\n"
                 "  --no-header            no header row: columns by number\n"
                 "  --check-col C          a column of check numbers\n"
                 "  --format F             csv, ofx or qif, whatever the content looks like\n"
                 "  --encoding E           utf-8 (the default), latin1, cp1252 or cp437\n"
                 "  --reconcile            change nothing: reconcile the bank account with it\n"
                 "  --closing-balance A    the statement's closing balance (OFX: its LEDGERBAL)\n"
                 "  --csv                  the reconciliation as CSV\n"
                 "  --home DIR             where KEST.DAT is (default: the current directory)\n");
}

// Reads a whole file as raw bytes, with no newline translation. False means that the file could
// not be opened, and *out then keeps its old value; an empty file succeeds and gives an empty
// string.
bool slurp(const fs::path& p, std::string* out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

}  // namespace

// Runs in stages, each of which can end the program with its own status: parse the options, read
// the statement and rules, take settings, lock and open the ledger, load the remembered lines,
// build the plan. The plan then goes one of three ways: reconciled, shown, or posted. Transactions
// are posted only by apply_import near the end, so every return before it leaves them unposted.
int main(int argc, char** argv) {
    // Numbering starts at 256, above any character code, so that these values cannot collide with
    // 'h' or with the '?' that getopt_long returns for a bad option.
    enum {
        kApply = 256,
        kAllowDuplicates,
        kDecimalComma,
        kNoHeader,
        kBank,
        kOther,
        kRules,
        kDateCol,
        kDescriptionCol,
        kAmountCol,
        kDebitCol,
        kCreditCol,
        kDateFormat,
        kHome,
        kSeparator,
        kSkip,
        kReconcile,
        kCsv,
        kCheckCol,
        kEncoding,
        kFormat,
        kClosingBalance,
    };
    // getopt_long also accepts any unambiguous beginning of a long name, so --rec works as
    // --reconcile; a new name that shares a beginning can make such a short form ambiguous. The
    // all-zero entry ends the table and has to stay last.
    static const option kOptions[] = {
        {"apply", no_argument, nullptr, kApply},
        {"allow-duplicates", no_argument, nullptr, kAllowDuplicates},
        {"decimal-comma", no_argument, nullptr, kDecimalComma},
        {"no-header", no_argument, nullptr, kNoHeader},
        {"bank", required_argument, nullptr, kBank},
        {"other", required_argument, nullptr, kOther},
        {"rules", required_argument, nullptr, kRules},
        {"date-col", required_argument, nullptr, kDateCol},
        {"description-col", required_argument, nullptr, kDescriptionCol},
        {"amount-col", required_argument, nullptr, kAmountCol},
        {"debit-col", required_argument, nullptr, kDebitCol},
        {"credit-col", required_argument, nullptr, kCreditCol},
        {"date-format", required_argument, nullptr, kDateFormat},
        {"home", required_argument, nullptr, kHome},
        {"separator", required_argument, nullptr, kSeparator},
        {"skip", required_argument, nullptr, kSkip},
        {"reconcile", no_argument, nullptr, kReconcile},
        {"csv", no_argument, nullptr, kCsv},
        {"check-col", required_argument, nullptr, kCheckCol},
        {"encoding", required_argument, nullptr, kEncoding},
        {"format", required_argument, nullptr, kFormat},
        {"closing-balance", required_argument, nullptr, kClosingBalance},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    ImportOptions o;
    std::string rulesFile;
    bool apply = false;
    bool reconcile = false, csv = false;
    // Optional rather than a plain number, because a closing balance of 0.00 is a real balance and
    // differs from none given.
    std::optional<int64_t> closing;
    fs::path home = fs::current_path();
    // the report line by line, so that it and an error on standard error
    // keep their order in one log
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    argv[0] = const_cast<char*>("ledgerimport");  // the name getopt's messages start with
    for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
        // optarg is null for options without an argument, and building a std::string from a null
        // pointer is undefined, hence the test.
        const std::string v = optarg ? optarg : "";
        switch (c) {
            case kApply: apply = true; break;
            case kAllowDuplicates: o.allowDuplicates = true; break;
            case kDecimalComma: o.decimalComma = true; break;
            case kNoHeader: o.header = false; break;
            case kBank: o.bankKey = v; break;
            case kOther: o.otherKey = v; break;
            case kRules: rulesFile = v; break;
            case kDateCol: o.dateCol = v; break;
            case kDescriptionCol: o.descriptionCol = v; break;
            case kAmountCol: o.amountCol = v; break;
            case kDebitCol: o.debitCol = v; break;
            case kCreditCol: o.creditCol = v; break;
            case kDateFormat: o.dateFormat = v; break;
            case kHome: home = v; break;
            case kSeparator:
                // The length is checked before v[0] is taken, so an empty value is refused here.
                // Length counts bytes: ';' passes, while a character that UTF-8 writes in two
                // bytes does not.
                if (v != "tab" && v.size() != 1) {
                    std::fprintf(stderr, "ledgerimport: --separator takes one character or 'tab', not '%s'\n", v.c_str());
                    usage(stderr);
                    return kExitUsage;
                }
                o.separator = v == "tab" ? '\t' : v[0];
                break;
            case kReconcile: reconcile = true; break;
            case kCsv: csv = true; break;
            case kCheckCol: o.checkCol = v; break;
            case kEncoding: o.encoding = v; break;
            case kFormat:
                if (v != "csv" && v != "ofx" && v != "qif") {
                    std::fprintf(stderr, "ledgerimport: --format takes csv, ofx or qif, not '%s'\n", v.c_str());
                    usage(stderr);
                    return kExitUsage;
                }
                // The check above leaves only three possible values, so whatever is neither csv
                // nor ofx must be qif. A new format needs adding in both places.
                o.format = v == "csv" ? StatementFormat::Csv : v == "ofx" ? StatementFormat::Ofx : StatementFormat::Qif;
                break;
            // The braces give amount a scope of its own; without them the jumps to the later case
            // labels would cross its initialisation, which does not compile.
            case kClosingBalance: {
                int64_t amount = 0;
                if (!parse_statement_amount(v, false, &amount)) {
                    std::fprintf(stderr, "ledgerimport: --closing-balance takes an amount, not '%s'\n", v.c_str());
                    usage(stderr);
                    return kExitUsage;
                }
                closing = amount;
                break;
            }
            case kSkip:
                // Digits only, so no sign or blank gets through, and at most nine of them: the
                // largest value, 999999999, fits a 32-bit int, so the atoi below cannot overflow.
                if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos) {
                    std::fprintf(stderr, "ledgerimport: --skip takes a number of lines, not '%s'\n", v.c_str());
                    usage(stderr);
                    return kExitUsage;
                }
                o.skip = std::atoi(v.c_str());
                break;
            case 'h': usage(stdout); return kExitOk;
            default: usage(stderr); return kExitUsage;
        }
    }
    // By now getopt_long has moved the options to the front, so DIR, NAME and STATEMENT may stand
    // before, between or after them on the command line.
    const std::vector<std::string> args(argv + optind, argv + argc);
    // Reconciling promises to change nothing, so it excludes --apply; --csv only shapes the
    // reconciliation report and is refused without --reconcile.
    if (args.size() != 3 || (reconcile && apply) || (csv && !reconcile)) {
        usage(stderr);
        return kExitUsage;
    }
    if (o.bankKey.empty()) {
        std::fprintf(stderr, "ledgerimport: --bank KEY names the bank account; it is required\n");
        usage(stderr);
        return kExitUsage;
    }
    const fs::path dir = args[0];
    const std::string name = args[1];
    std::string statement, rules;
    if (!slurp(args[2], &statement)) {
        std::fprintf(stderr, "ledgerimport: the statement %s cannot be read\n", args[2].c_str());
        return kExitFailed;
    }
    // Without --rules the text stays empty and planning goes on with no rules; a file that was
    // named but cannot be opened ends the run instead of being taken as no rules.
    if (!rulesFile.empty() && !slurp(rulesFile, &rules)) {
        std::fprintf(stderr, "ledgerimport: the rules file %s cannot be read\n", rulesFile.c_str());
        return kExitFailed;
    }
    // the main account posting option of the settings, when there are any
    {
        std::error_code ec;
        // A missing or empty settings file is no error: read_settings_main is not called and the
        // options keep their defaults. A file with content that fails to read stops the run, as
        // the tax and posting choices would otherwise be wrong without notice.
        const fs::path f = path_ci(home, "KEST.DAT");
        if (fs::is_regular_file(f, ec) && fs::file_size(f, ec) > 0) {
            try {
                auto s = std::make_unique<StateBlock>();
                read_settings_main(*s, home);
                o.mainAccountPosting = s->mainAccountPosting != 0;
                // On is any value but 0: kestrel-demo stores -1 here, so a comparison with 1 would
                // take GST as off.
                o.gstOn = s->gstEnabled != 0;
                o.gstRate = gst_rate_value(s->gstRate);
                o.gstKey = s->gstLiabilityAccount;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "ledgerimport: the settings file cannot be read: %s\n", e.what());
                return kExitFailed;
            }
        }
    }
    // Taken for a mere preview and for a reconciliation too, and before the ledger files are
    // opened. A ledger in use gets its own status, so that a script can tell it from a failure and
    // try again later.
    switch (lock_ledger(dir, name)) {
        case LockResult::Locked: break;
        case LockResult::InUse:
            std::fprintf(stderr, "ledgerimport: ledger %s is in use by a run of KESTREL; end that run first\n", name.c_str());
            return kExitInUse;
        case LockResult::Failed:
            std::fprintf(stderr, "ledgerimport: the ledger's lock cannot be taken in %s\n", dir.c_str());
            return kExitFailed;
    }
    LedgerFiles F;
    OpenLedger L;
    OpenOptions oo;
    // Only a posting run opens the ledger for writing; --reconcile cannot be combined with
    // --apply, so it is read-only as well.
    oo.readOnly = !apply;
    try {
        open_ledger_files(dir, name, F, L, oo);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ledgerimport: %s\n", e.what());
        return kExitFailed;
    }
    // the lines imported before, remembered beside the ledger
    const fs::path rememberedPath = path_ci(dir, remembered_file_name(name));
    // Stays empty when no such file exists, as before a first import. An unreadable one ends the
    // run: the text saved after posting is built from this one, so going on with an empty string
    // would lose the earlier lines.
    std::string remembered;
    {
        std::error_code ec;
        if (fs::exists(rememberedPath, ec) && !slurp(rememberedPath, &remembered)) {
            std::fprintf(stderr, "ledgerimport: %s cannot be read\n", rememberedPath.c_str());
            return kExitFailed;
        }
    }
    ImportPlan plan;
    try {
        plan = plan_import(F, L, statement, rules, o, remembered);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ledgerimport: %s\n", e.what());
        return kExitFailed;
    }
    // True when every error is a closed-month refusal, or there are none. With 3 errors and 3
    // refusals the reconciliation goes ahead; with 3 errors and 2 refusals control falls through
    // to the error list below, and nothing is reconciled.
    if (reconcile && static_cast<int>(plan.errors.size()) == plan.closedMonthRefusals) {
        // lines in closed months are only lines not on file here
        try {
            // The result's own closing balance is tested afterwards, not the option's, and before
            // difference() is called, so a missing balance gives the difference status whatever
            // the lines show.
            const Reconciliation r = reconcile_statement(F, L, plan, closing);
            std::fputs((csv ? reconcile_csv(r) : reconcile_text(r)).c_str(), stdout);
            // without a closing balance nothing was reconciled: not a success
            return r.closing && r.difference() == 0 ? kExitOk : kExitDifference;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ledgerimport: %s\n", e.what());
            return kExitFailed;
        }
    }
    // One bad line refuses the whole statement, so a corrected file can be imported again without
    // part of it being posted already.
    if (!plan.errors.empty()) {
        for (const auto& e : plan.errors) std::fprintf(stderr, "%s\n", e.c_str());
        std::fprintf(stderr, "nothing was posted\n");
        return kExitFailed;
    }
    // Comes after the error test, so a statement whose lines were refused is not reported as an
    // empty one.
    if (plan.nothing()) {
        std::printf("the statement holds no lines: nothing to import\n");
        return kExitOk;
    }
    // Shown before the test for unmatched lines, so the table is there to read beside the
    // suggested rules. fputs, not printf, because a description may hold a percent sign.
    std::fputs(import_table(plan).c_str(), stdout);
    int dup = 0;
    for (const auto& l : plan.lines) dup += l.duplicate ? 1 : 0;
    // Stops a preview as well as a posting run: of ten lines with one unmatched, none is posted
    // and the status is a failure even without --apply.
    if (!plan.unmatched.empty()) {
        std::fprintf(stderr,
                     "%zu line(s) match no rule and there is no --other account; nothing was posted\n"
                     "rules that would match them (ACCOUNT to be replaced by an account key):\n%s",
                     plan.unmatched.size(), suggested_rules(plan).c_str());
        return kExitFailed;
    }
    // A preview ends here, before the remembered lines are saved, so showing a statement does not
    // mark its lines as imported.
    if (!apply) {
        std::printf("%d transaction(s) would be posted, %d line(s) already on file; run with --apply to post\n",
                    plan.to_post(), dup);
        return kExitOk;
    }
    try {
        const int n = apply_import(F, L, plan);
        std::printf("%d transaction(s) posted, %d line(s) already on file skipped\n", n, dup);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ledgerimport: %s\n", e.what());
        return kExitFailed;
    }
    // Saved only after the posting succeeded. In the other order a failed posting would leave its
    // lines remembered as imported. It has its own try block because the transactions already
    // stand when this step fails, and the message has to say so.
    try {
        save_remembered(rememberedPath, remembered_after(remembered, plan));
    } catch (const std::exception& e) {
        std::fprintf(stderr,
                     "ledgerimport: the transactions are posted, but %s cannot be written (%s): a repeat import "
                     "finds them on file by their content until they are purged\n",
                     rememberedPath.c_str(), e.what());
        return kExitFailed;
    }
    return kExitOk;
}
