// ledgerimport DIR NAME STATEMENT --bank KEY [options]: a bank statement
// (CSV, OFX or QIF) as transactions. Without --apply it only shows what it
// would post. With --apply every new line is posted as one batch of the
// ledger store, and the lines imported are remembered beside the ledger.
// With --reconcile it changes nothing and reconciles the bank account with
// the statement.
// Exit status: 0 shown or posted as reported (reconciled: no difference);
// 1 refused (nothing posted); 2 usage; 3 reconciled with a difference;
// 4 the ledger is in use by a run of KESTREL.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/transaction_rules.h"
#include "console/settings.h"
#include "console/state.h"
#include "ledger/store.h"
#include "main/lock.h"
#include "platform/hostfs.h"
#include "tools/statement_import.h"

namespace fs = std::filesystem;
using namespace kes;

namespace {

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
                 "  --date-col C  --description-col C  --amount-col C  --debit-col C  --credit-col C\n"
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

bool slurp(const fs::path& p, std::string* out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    ImportOptions o;
    std::string rulesFile;
    bool apply = false;
    bool reconcile = false, csv = false;
    std::optional<int64_t> closing;
    fs::path home = fs::current_path();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string* v) {
            if (i + 1 >= argc) return false;
            *v = argv[++i];
            return true;
        };
        std::string v;
        bool ok = true;
        if (a == "--apply") apply = true;
        else if (a == "--allow-duplicates") o.allowDuplicates = true;
        else if (a == "--decimal-comma") o.decimalComma = true;
        else if (a == "--no-header") o.header = false;
        else if (a == "--reconcile") reconcile = true;
        else if (a == "--csv") csv = true;
        else if (a == "--help" || a == "-h") { usage(stdout); return 0; }
        else if (a == "--bank") ok = value(&o.bankKey);
        else if (a == "--other") ok = value(&o.otherKey);
        else if (a == "--rules") ok = value(&rulesFile);
        else if (a == "--date-col") ok = value(&o.dateCol);
        else if (a == "--description-col") ok = value(&o.descriptionCol);
        else if (a == "--amount-col") ok = value(&o.amountCol);
        else if (a == "--debit-col") ok = value(&o.debitCol);
        else if (a == "--credit-col") ok = value(&o.creditCol);
        else if (a == "--date-format") ok = value(&o.dateFormat);
        else if (a == "--check-col") ok = value(&o.checkCol);
        else if (a == "--encoding") ok = value(&o.encoding);
        else if (a == "--format") {
            ok = value(&v) && (v == "csv" || v == "ofx" || v == "qif");
            if (ok) o.format = v == "csv" ? StatementFormat::Csv : v == "ofx" ? StatementFormat::Ofx : StatementFormat::Qif;
        } else if (a == "--closing-balance") {
            int64_t c = 0;
            ok = value(&v) && parse_statement_amount(v, false, &c);
            if (ok) closing = c;
        }
        else if (a == "--home") { ok = value(&v); home = v; }
        else if (a == "--separator") {
            ok = value(&v) && (v == "tab" || v.size() == 1);
            if (ok) o.separator = v == "tab" ? '\t' : v[0];
        } else if (a == "--skip") {
            ok = value(&v) && !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
            if (ok) o.skip = std::atoi(v.c_str());
        } else if (!a.empty() && a[0] == '-') ok = false;
        else args.push_back(a);
        if (!ok) {
            std::fprintf(stderr, "ledgerimport: '%s' is not an option, or lacks its value\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (args.size() != 3 || o.bankKey.empty() || (reconcile && apply) || (csv && !reconcile)) {
        usage(stderr);
        return 2;
    }
    const fs::path dir = args[0];
    const std::string name = args[1];
    std::string statement, rules;
    if (!slurp(args[2], &statement)) {
        std::printf("ledgerimport: the statement %s cannot be read\n", args[2].c_str());
        return 1;
    }
    if (!rulesFile.empty() && !slurp(rulesFile, &rules)) {
        std::printf("ledgerimport: the rules file %s cannot be read\n", rulesFile.c_str());
        return 1;
    }
    // the main account posting option of the settings, when there are any
    {
        std::error_code ec;
        const fs::path f = path_ci(home, "KEST.DAT");
        if (fs::is_regular_file(f, ec) && fs::file_size(f, ec) > 0) {
            try {
                auto s = std::make_unique<StateBlock>();
                read_settings_main(*s, home);
                o.mainAccountPosting = s->mainAccountPosting != 0;
                o.gstOn = s->gstEnabled != 0;
                o.gstRate = gst_rate_value(s->gstRate);
                o.gstKey = s->gstLiabilityAccount;
            } catch (const std::exception& e) {
                std::printf("ledgerimport: the settings file cannot be read: %s\n", e.what());
                return 1;
            }
        }
    }
    switch (lock_ledger(dir, name)) {
        case LockResult::Locked: break;
        case LockResult::InUse:
            std::printf("ledgerimport: ledger %s is in use by a run of KESTREL; end that run first\n", name.c_str());
            return 4;
        case LockResult::Failed:
            std::printf("ledgerimport: the ledger's lock cannot be taken in %s\n", dir.c_str());
            return 1;
    }
    LedgerFiles F;
    OpenLedger L;
    OpenOptions oo;
    oo.readOnly = !apply;
    try {
        open_ledger_files(dir, name, F, L, oo);
    } catch (const std::exception& e) {
        std::printf("ledgerimport: %s\n", e.what());
        return 1;
    }
    // the lines imported before, remembered beside the ledger
    const fs::path rememberedPath = path_ci(dir, remembered_file_name(name));
    std::string remembered;
    {
        std::error_code ec;
        if (fs::exists(rememberedPath, ec) && !slurp(rememberedPath, &remembered)) {
            std::printf("ledgerimport: %s cannot be read\n", rememberedPath.c_str());
            return 1;
        }
    }
    ImportPlan plan;
    try {
        plan = plan_import(F, L, statement, rules, o, remembered);
    } catch (const std::exception& e) {
        std::printf("ledgerimport: %s\n", e.what());
        return 1;
    }
    if (reconcile && static_cast<int>(plan.errors.size()) == plan.closedMonthRefusals) {
        // lines in closed months are only lines not on file here
        try {
            const Reconciliation r = reconcile_statement(F, L, plan, closing);
            std::fputs((csv ? reconcile_csv(r) : reconcile_text(r)).c_str(), stdout);
            return r.difference() == 0 ? 0 : 3;
        } catch (const std::exception& e) {
            std::printf("ledgerimport: %s\n", e.what());
            return 1;
        }
    }
    if (!plan.errors.empty()) {
        for (const auto& e : plan.errors) std::printf("%s\n", e.c_str());
        std::printf("nothing was posted\n");
        return 1;
    }
    if (plan.nothing()) {
        std::printf("the statement holds no lines: nothing to import\n");
        return 0;
    }
    std::fputs(import_table(plan).c_str(), stdout);
    int dup = 0;
    for (const auto& l : plan.lines) dup += l.duplicate ? 1 : 0;
    if (!plan.unmatched.empty()) {
        std::printf("%zu line(s) match no rule and there is no --other account; nothing was posted\n"
                    "rules that would match them (ACCOUNT to be replaced by an account key):\n%s",
                    plan.unmatched.size(), suggested_rules(plan).c_str());
        return 1;
    }
    if (!apply) {
        std::printf("%d transaction(s) would be posted, %d line(s) already on file; run with --apply to post\n",
                    plan.to_post(), dup);
        return 0;
    }
    try {
        const int n = apply_import(F, L, plan);
        std::printf("%d transaction(s) posted, %d line(s) already on file skipped\n", n, dup);
    } catch (const std::exception& e) {
        std::printf("ledgerimport: %s\n", e.what());
        return 1;
    }
    try {
        save_remembered(rememberedPath, remembered_after(remembered, plan));
    } catch (const std::exception& e) {
        std::printf("ledgerimport: the transactions are posted, but %s cannot be written (%s): a repeat import "
                    "finds them on file by their content until they are purged\n",
                    rememberedPath.c_str(), e.what());
        return 1;
    }
    return 0;
}
