// The GOODS & SERVICES TAX screen: the tax rate and the liability account
// that collects the tax.
#include "console/editor.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "ledger/chart.h"
#include "ledger/files.h"
#include "options/option_rules.h"
#include "options/options.h"
#include "platform/dos.h"

namespace kes {

namespace {

constexpr int kRateRow = 4, kAccountRow = 5, kValueCol = 26, kNameCol = 34;

// The account's record in the open ledger's account file.
std::optional<AccountRecord> account_record(int pos) {
    // Takes a non-zero position from lookup_account_key and turns it into a record number through
    // accountRecords. The result is empty when the ledger's directory has no host path or no
    // ledger is open ("NONE"), so callers must test it.
    const StateBlock& s = state();
    const auto dir = dos_to_host(s.ledgerDir);
    if (!dir || s.ledgerFile == "NONE") return std::nullopt;
    LedgerFiles F;
    F.open(*dir, s.ledgerFile, LedgerFiles::Mode::ReadOnly);
    return F.read_account(s.accountRecords[static_cast<std::size_t>(pos)]);
}

void show_name(const std::string& name) {
    // At most 47 characters are printed, which fill columns 34 to 80.
    print_at(kAccountRow, kNameCol, colour(2), name.substr(0, 80 - kNameCol + 1));
}
void clear_feedback() {
    print_at(24, 1, colour(1), std::string(79, ' '));
    print_at(kAccountRow, kNameCol, colour(1), std::string(80 - kNameCol, ' '));
}

// The account check; the message of a refusal, "" when accepted.
std::string check_account(const std::string& key) {
    // The tests run from existence to category, and the first that fails gives the message.
    // Besides its result, the function prints the account's name once the account is found and
    // active.
    const StateBlock& s = state();
    const int pos = lookup_account_key(s, key);
    if (pos == 0) return "Account NOT FOUND.";
    const auto rec = account_record(pos);
    if (!rec) return "Account NOT FOUND.";
    if (rec->inactiveMonth != 0) return "Account marked as DELETED (INACTIVE).";
    // Shown before the category test, so that a refusal for not being a liability account stands
    // beside the name of the account meant.
    show_name(rec->description);
    // The main number is the three digits before the point: "020.00" gives 20 and "201.50" gives
    // 201. Both ends of the liability range are accepted.
    const int mainNumber = std::stoi(key.substr(0, 3));
    if (mainNumber < s.categoryStart[kLiability] || mainNumber > s.categoryEnd[kLiability])
        return "Must be a LIABILITY account. (" +
               (" " + std::to_string(s.categoryStart[kLiability])) + " to" +
               (" " + std::to_string(s.categoryEnd[kLiability])) + ")";
    return "";
}

// Only reports: the caller decides which field is edited next. The message stays until
// clear_feedback or the zero-rate question overwrites row 24.
void refuse(const std::string& message) {
    const StateBlock& s = state();
    if (s.soundOn) sound();
    print_at(24, 1, s.attrHighlight, message);
}

}  // namespace

// A loop edits one of two fields at a time, chosen by onRate. Each value is normalized, redrawn
// and copied to the state block as its field is left; Enter in either field tries to record, and
// Esc restores the stored texts.
void gst_screen() {
    StateBlock& s = state();
    LoadedSettings loaded = load_settings();
    // Copies of the texts as stored, not normalized, because the state block's own fields are
    // overwritten during editing.
    const std::string storedRate = s.gstRate, storedAccount = s.gstLiabilityAccount;
    std::string rate = normalize_tax_rate(storedRate);
    std::string account = normalize_liability_account(storedAccount);

    clear();
    draw_options_title("GOODS & SERVICES TAX");
    // The starting columns, 16 here and 7 for the account, make both labels end on column 25, just
    // before the values.
    print_at(kRateRow, 24 - 8, s.attrNormal, "Tax rate: ");
    print_at(kRateRow, 32, s.attrNormal, "%");
    print_at(kAccountRow, 24 - 17, s.attrNormal, "Liability account: ");
    print_at(kRateRow, kValueCol, colour(7), rate);
    print_at(kAccountRow, kValueCol, colour(7), account);
    // Only the name is looked up here. The stored account is not refused on opening, whatever its
    // category.
    if (const int pos = lookup_account_key(s, account)) {
        if (const auto rec = account_record(pos)) show_name(rec->description);
    }

    auto cancel = [&] {
        s.gstRate = storedRate;
        s.gstLiabilityAccount = storedAccount;
    };
    // Sets the rate but not the account: the state block must already hold the account to record
    // when this is called.
    auto record = [&] {
        s.gstRate = rate;
        record_settings(loaded);
    };
    // Recording the tax in use at a rate of zero splits no tax off any
    // transaction: the user is asked first. False leaves the rate to edit.
    auto zero_rate_confirmed = [&] {
        if (!s.gstEnabled) return true;
        const std::string q = "Tax is in use at a rate of 0.00 %: no tax will be recorded. Record (Y,N)? ";
        if (s.soundOn) sound();
        print_at(24, 1, s.attrHighlight, q);
        const int key = wait_key();
        print_at(24, 1, colour(1), std::string(79, ' '));
        // Any key other than Y or y counts as no.
        return key == 'Y' || key == 'y';
    };
    bool accepted = false;  // the account passed its check during this visit
    bool onRate = true;
    std::string retry;  // a refused rate, edited again as typed
    for (;;) {
        FieldSpec f;
        f.col = kValueCol - 1;
        f.cls = 'Y';
        f.separator = '.';
        if (onRate) {
            f.row = kRateRow;
            f.width = 5;
            // a zero rate starts empty, so that the digits typed are the rate
            f.text = !retry.empty() ? retry : tax_rate_is_zero(rate) ? "" : rate;
            retry.clear();
            const FieldResult e = edit_field(f);
            if (e.exitCode == kExitEsc) return cancel();
            // Tested on the typed text, before normalizing: "123.4" would otherwise become "23.40"
            // and be taken as a rate.
            if (!tax_rate_reads(e.text)) {
                retry = e.text;
                refuse("Tax rate must be from 0.00 to 99.99 (for example 10 or 7.5).");
                continue;
            }
            rate = normalize_tax_rate(e.text);
            // The field is edited from column 25, one to the left of where the value is shown, so
            // that column is blanked and the value redrawn at 26.
            print_at(kRateRow, kValueCol - 1, colour(1), " ");
            print_at(kRateRow, kValueCol, colour(7), rate + " ");
            s.gstRate = rate;
            clear_feedback();
            if (e.exitCode == kExitEnter) {
                if (tax_rate_is_zero(rate)) {
                    if (!zero_rate_confirmed()) continue;
                    // No account is checked at a zero rate, so the stored one goes back instead of
                    // whatever was typed.
                    s.gstLiabilityAccount = storedAccount;
                    return record();
                }
                if (accepted) return record();
                // Enter on the rate can come before the account field was ever visited, so the
                // account is checked from here. A refusal moves the editing to that field with the
                // message still showing.
                const std::string m = check_account(account);
                if (m.empty()) {
                    s.gstLiabilityAccount = account;
                    return record();
                }
                refuse(m);
                onRate = false;
                continue;
            }
            // With two fields, Up and Down both lead to the other one.
            if (e.exitCode == kExitUp || e.exitCode == kExitDown) onRate = false;
            continue;
        }
        f.row = kAccountRow;
        f.width = 6;
        f.text = account;
        const FieldResult e = edit_field(f);
        if (e.exitCode == kExitEsc) return cancel();
        account = normalize_liability_account(e.text);
        print_at(kAccountRow, kValueCol - 1, colour(1), " ");
        print_at(kAccountRow, kValueCol, colour(7), account + " ");
        s.gstLiabilityAccount = account;
        // Comes before the account check, since a zero rate can be recorded without a valid
        // account. Answering no returns to the rate.
        if (e.exitCode == kExitEnter && tax_rate_is_zero(rate)) {
            if (!zero_rate_confirmed()) {
                onRate = true;
                continue;
            }
            s.gstLiabilityAccount = storedAccount;
            return record();
        }
        clear_feedback();
        const std::string m = check_account(account);
        if (!m.empty()) {
            accepted = false;
            refuse(m);
            // A refused account keeps the editing in this field: the arrow keys leave it only
            // after the check passes.
            continue;
        }
        accepted = true;
        if (e.exitCode == kExitEnter) return record();
        if (e.exitCode == kExitUp || e.exitCode == kExitDown) onRate = true;
    }
}

}  // namespace kes
