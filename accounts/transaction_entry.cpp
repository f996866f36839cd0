#include "ledger/records.h"
#include "accounts/transaction_entry.h"

#include <string>

#include "console/editor.h"
#include "console/messages.h"
#include "console/screen.h"
#include "console/state.h"
#include "ledger/chains.h"
#include "ledger/chart.h"
#include "ledger/files.h"
#include "ledger/store.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace kes {

namespace {

// Stays set across calls of add_transactions, so a later ADD opens at the description with a date
// already filled in, until reset_first_addition clears it.
bool g_firstAdditionDone = false;

bool edit_closed() { return state().editClosedMonths != 0; }

void centred_highlight(int row, const std::string& text) {
    print_at(row, (80 - static_cast<int>(text.size())) / 2, state().attrHighlight, text);
}

FormContext context_of(const TransactionScreen& s, FormMode mode, const std::string& path) {
    FormContext c;
    c.files = s.files;
    c.mode = mode;
    c.path = path;
    c.f7 = s.viaTransactionsMenu;
    // F7 is offered only under the TRANSACTIONS menu; the list's own path
    // does not matter there.
    c.accountsPath = std::string("TRANSACTIONS>") + (mode == FormMode::Add ? "ADD" : "REVIEW & EDIT>EDIT") +
                     ">ACCOUNTS";
    // Outside the TRANSACTIONS menu the callback stays empty, and the form then neither offers F7
    // nor opens account adding for an unknown number.
    if (s.viaTransactionsMenu) c.addAccounts = s.addAccounts;
    return c;
}

// Puts the newest transaction into the context as the reference.
void reference_newest(LedgerFiles& F, FormContext& c) {
    const int n = state().newestTransaction;
    // In an empty ledger there is no reference, and the form's " key then leaves the field as it
    // is.
    c.hasReference = n > 0;
    if (n > 0) c.reference = F.read_transaction(n);
}

// Sets the date field to monthFirst and accepts it when it is enterable.
bool prefill_date(FormValues& v, const std::string& monthFirst) {
    v.text[kFieldDate] = swap_day_month(monthFirst);
    const DateCheck d = check_date(state(), v.text[kFieldDate], entry_options());
    // On a refusal the text stays in the field, but monthFirst and fiscalDay are not set; the
    // caller has to start the form at the date.
    if (d.message) { v.done[kFieldDate] = false; return false; }
    v.text[kFieldDate] = d.display;
    v.monthFirst = d.monthFirst;
    v.fiscalDay = d.fiscalDay;
    v.done[kFieldDate] = true;
    return true;
}

std::string today_month_first() {
    const DateTime now = clock_now();
    char buf[8];
    // The remainders hold both numbers to two digits, so the text and its end take 6 of the 8
    // bytes: March 7 gives 03-07.
    std::snprintf(buf, sizeof buf, "%02d-%02d", now.month % 100, now.day % 100);
    return buf;
}

int neighbour_of(const TransactionScreen& s, int slot, int direction) {
    if (slot <= 0) return 0;
    // The list's order goes before the date chain, so paging from a list follows the order the
    // list supplies.
    return s.neighbour ? s.neighbour(slot, direction) : date_chain_neighbour(slot, direction);
}

// Refusals of changing and deleting: a closed year, or a day before the earliest.
int refusal_of(int slot) {
    const StateBlock& st = state();
    if (st.yearClosed != 0) return kMsgLedgerYearClosed;
    if (slot <= 0 || slot > st.transactionSlots || st.transactionDays[static_cast<size_t>(slot)] <= 0) return kMsgDateClosed;
    if (st.transactionDays[static_cast<size_t>(slot)] < earliest_enterable_day(st, edit_closed())) return kMsgDateClosed;
    return 0;
}

}  // namespace

void reset_first_addition() { g_firstAdditionDone = false; }

int date_chain_neighbour(int slot, int direction) {
    OpenLedger& L = state();
    if (slot <= 0 || slot > L.transactionSlots) return 0;
    return direction < 0 ? older_link(L, 1, slot) : newer_link(L, 1, slot);
}

// Records without the tax question and without a summary line; those belong to
// record_new_with_split.
int record_form(LedgerFiles& F, const FormValues& v) {
    return record_transaction(F, state(), record_of_form(v), v.fiscalDay, edit_closed());
}

namespace {

// The tax question is asked after a new transaction when GST is on with a
// rate and exactly one side is an income or expense account.
bool gst_offered(const TransactionRecord& rec, int& c1, int& c2) {
    const StateBlock& st = state();
    // With the tax off, c1 and c2 are left untouched, so callers set them to 0 beforehand.
    if (!st.gstEnabled || gst_rate_value(st.gstRate) == 0) return false;
    auto category_of_key = [&](const std::string& k) {
        const int n = account_number_of_key(k);
        return n > 0 ? category_of_number(st, n) : 0;
    };
    c1 = category_of_key(rec.firstKey);
    c2 = category_of_key(rec.secondKey);
    return gst_applies(c1, c2);
}

bool tax_included_answer() {
    print_at(8, 35, colour(2), " TAX included (Y,N)? ");
    print_at(8, 56, colour(7), "[N]");
    const int key = wait_key();
    // The 24 blanks cover columns 35 to 58: the question takes 35 to 55 and the [N] takes 56 to
    // 58. A key other than Y, Esc included, counts as no.
    print_at(8, 35, colour(1), std::string(24, ' '));
    return key == 'Y' || key == 'y';
}

// The split of an answered yes.
int record_gst_split(const TransactionScreen& s, const TransactionRecord& rec, int fiscalDay, int c1, int c2) {
    StateBlock& st = state();
    LedgerFiles& F = *s.files;
    const double tax = gst_included(rec.amount, gst_rate_value(st.gstRate));
    if (tax <= 0) return 0;  // nothing to move (a cent or less of tax rounds to zero)
    // The tax account must be a live account; otherwise the split cannot be recorded.
    const std::string gstKey = normalize_account_key(trim_spaces(st.gstLiabilityAccount));
    const int gstPos = gstKey.empty() ? 0 : lookup_account_key(st, gstKey);
    if (gstPos == 0) { show_message(kMsgNotInChart); return 0; }
    // a deactivated tax account takes no new postings, as in the form
    if (F.read_account(record_of_position(st, gstPos)).inactiveMonth != 0) { show_message(kMsgAccountInactive); return 0; }
    if (transaction_table_full(st)) { show_message(kMsgTransactionsFull); wait_key(); return 0; }
    const TransactionRecord g = gst_transaction(rec, c1, c2, tax, gstKey);
    if (check_account_pair(g.firstKey, g.secondKey)) return 0;
    const int slot = record_transaction(F, st, g, fiscalDay, edit_closed());
    if (slot) show_summary(F, g, slot);
    return slot;
}

}  // namespace

// Expects rec to be in the ledger already. Room for the split is looked at after the answer, so a
// full table is reported then and rec stays without its split.
int offer_gst_split(const TransactionScreen& s, const TransactionRecord& rec, int fiscalDay) {
    int c1 = 0, c2 = 0;
    if (!gst_offered(rec, c1, c2)) return 0;
    if (!tax_included_answer()) return 0;
    return record_gst_split(s, rec, fiscalDay, c1, c2);
}

namespace {

// Records a new transaction of the form and offers its tax split. With room
// for one transaction only, the tax question comes first: a split that
// cannot be recorded refuses the whole entry (kMsgTransactionsFull) rather than leave
// the gross amount without its tax. Returns the slot, 0 when nothing was
// recorded.
int record_new_with_split(const TransactionScreen& s, const FormValues& v) {
    StateBlock& st = state();
    LedgerFiles& F = *s.files;
    const TransactionRecord rec = record_of_form(v);
    int c1 = 0, c2 = 0;
    const bool offered = gst_offered(rec, c1, c2);
    const bool askFirst = offered && !transaction_room_for(st, 2);
    const bool split = askFirst && tax_included_answer();
    if (split) { show_message(kMsgTransactionsFull); wait_key(); return 0; }
    if (!offered || askFirst) {
        const int slot = record_transaction(F, st, rec, v.fiscalDay, edit_closed());
        if (slot == 0) { show_message(kMsgTransactionsFull); wait_key(); return 0; }
        show_summary(F, rec, slot);
        return slot;
    }
    // The gross entry and its tax line are one update of the ledger: the
    // batch stays open while the tax question is on the screen, so a stop
    // or a full disk anywhere leaves neither or both.
    const int slot = as_one_batch(F, st, [&] {
        const int r = record_transaction(F, st, rec, v.fiscalDay, edit_closed());
        if (r == 0) return 0;
        show_summary(F, rec, r);
        if (tax_included_answer()) record_gst_split(s, rec, v.fiscalDay, c1, c2);
        stage_header_and_indexes(F, st);
        return r;
    });
    if (slot == 0) { show_message(kMsgTransactionsFull); wait_key(); return 0; }
    return slot;
}

}  // namespace

void add_transactions(const TransactionScreen& s) {
    StateBlock& st = state();
    LedgerFiles& F = *s.files;
    if (st.yearClosed != 0) {
        clear();
        centred_highlight(12, st.messages[kMsgLedgerYearClosed]);
        wait_key();
        return;
    }
    FormContext c = context_of(s, FormMode::Add, s.path);
    reference_newest(F, c);
    clear();
    clear_strip();
    draw_lower_display(F);
    std::string lastDate;  // of the transaction just recorded
    for (;;) {
        FormValues v;
        int start = kFieldDescription;
        if (!g_firstAdditionDone) {
            prefill_date(v, today_month_first());
            v.done[kFieldDate] = false;
            start = kFieldDate;
        } else {
            std::string date = lastDate;
            if (date.empty()) date = st.newestTransaction > 0 ? F.read_transaction(st.newestTransaction).date
                                                              : today_month_first();
            if (!prefill_date(v, date)) start = kFieldDate;
        }
        draw_form(c, v);
        if (transaction_table_full(st)) {
            show_message(kMsgTransactionsFull);
            wait_key();
            return;
        }
        const int key = fill_form(c, v, start);
        if (key == kKeyEsc) { clear_message(); return; }
        const TransactionRecord rec = record_of_form(v);
        if (record_new_with_split(s, v) == 0) return;
        g_firstAdditionDone = true;
        lastDate = rec.date;
        c.reference = rec;
        c.hasReference = true;
    }
}

EditOutcome edit_transaction(const TransactionScreen& s, int slot) {
    StateBlock& st = state();
    LedgerFiles& F = *s.files;
    EditOutcome out;
    if (const int m = refusal_of(slot)) { show_message(m); return out; }
    for (;;) {
        out.lastSlot = slot;
        const TransactionRecord old = F.read_transaction(slot);
        FormContext c = context_of(s, FormMode::Edit, s.path + ">EDIT");
        const int ref = neighbour_of(s, slot, -1);
        c.hasReference = ref > 0;
        if (ref > 0) c.reference = F.read_transaction(ref);
        FormValues v = form_values_of(F, old, st.transactionDays[static_cast<size_t>(slot)]);
        clear();
        draw_form(c, v);
        draw_lower_display(F);
        const int key = fill_form(c, v, kFieldDate);
        if (key == kKeyEsc) return out;
        // the neighbours before this one moves
        const int older = neighbour_of(s, slot, -1), newer = neighbour_of(s, slot, +1);
        if (key == kKeyEnter || key == kKeyPgUp || key == kKeyPgDn) {
            if (!v.changed[kFieldDate] && !v.changed[kFieldAmount] && !v.changed[kFieldFirst] &&
                !v.changed[kFieldSecond]) {
                change_transaction_text(F, st, slot, v.text[kFieldDescription],
                                        check_number_value(v.text[kFieldCheck]));
            } else {
                change_transaction(F, st, slot, record_of_form(v), v.fiscalDay, edit_closed());
            }
            update_summary(slot, F.read_transaction(slot));
            ++out.changed;
        }
        if (key == kKeyEnter) return out;
        const int next = (key == kKeyPgUp || key == kKeyCtrlPgUp) ? older : newer;
        if (next == 0 || refusal_of(next)) return out;
        slot = next;
    }
}

int copy_transaction(const TransactionScreen& s, int slot) {
    StateBlock& st = state();
    LedgerFiles& F = *s.files;
    if (st.yearClosed != 0) { show_message(kMsgLedgerYearClosed); return 0; }
    if (slot <= 0 || slot > st.transactionSlots || st.transactionDays[static_cast<size_t>(slot)] <= 0) return 0;
    if (transaction_table_full(st)) { show_message(kMsgTransactionsFull); wait_key(); return 0; }
    const TransactionRecord src = F.read_transaction(slot);
    FormContext c = context_of(s, FormMode::Copy, s.path + ">COPY");
    reference_newest(F, c);
    FormValues v = form_values_of(F, src, st.transactionDays[static_cast<size_t>(slot)]);
    v.changed.fill(true);
    prefill_date(v, c.hasReference ? c.reference.date : src.date);
    clear();
    draw_form(c, v);
    draw_lower_display(F);
    const int key = fill_form(c, v, kFieldDate);
    if (key == kKeyEsc || key == kKeyCtrlPgUp || key == kKeyCtrlPgDn) {
        clear_message();  // a cancel, not a refusal: the list is drawn again
        return 0;
    }
    return record_new_with_split(s, v);
}

bool delete_transaction_entry(const TransactionScreen& s, int slot, int row) {
    if (const int m = refusal_of(slot)) { show_message(m); return false; }
    show_text(" DELETE?  PRESS Y TO CONFIRM  ");
    const int key = wait_key();
    show_message(kMsgNone);
    if (key != 'Y' && key != 'y') return false;
    if (row > 0) {
        std::string bar(79, '/');
        bar.replace(35, 10, " deleting ");
        print_at(row, 1, colour(5), bar);
    }
    delete_transaction(*s.files, state(), slot, edit_closed());
    forget_summary(slot);
    return true;
}

}  // namespace kes
