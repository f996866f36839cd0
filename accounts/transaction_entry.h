// Transaction entry of the accounts and transactions module: adding
// transactions one after another (with the tax split), and changing, copying
// and deleting a transaction chosen in a list.
//
// The module frame calls the parameterless entry points (transaction_menu.cpp),
// which use the module's open ledger files; the routines over a TransactionScreen
// are what they are built on, and what the transaction lists call.
#pragma once
#include <functional>
#include <string>

#include "accounts/transaction_form.h"
#include "ledger/records.h"

namespace kes {

class LedgerFiles;

// Where the form is started from.
struct TransactionScreen {
    LedgerFiles* files = nullptr;
    std::string path;            // title path: "TRANSACTIONS>ADD", or the list's path
    bool viaTransactionsMenu = false;  // F7 offered, unknown numbers open account adding
    AddAccountsFn addAccounts;   // account adding (F7); empty: not offered
    // The list's order: the transaction after slot in direction -1 (older,
    // PgUp) or +1 (newer, PgDn); 0 when there is none. Empty: the date chain.
    std::function<int(int slot, int direction)> neighbour;
};

// --- entry points of the TRANSACTIONS menu (transaction_menu.cpp) -----------------
// ADD: forms until Esc.
void add_transactions();
// REVIEW & EDIT when the ledger has no transactions: " NO ENTRIES IN LEDGER "
// and a key; true then. False when there are entries (the list is shown).
bool no_transactions_to_review();
// The list keys on the transaction in slot. The list is named by its path
// (the form's title is it + ">EDIT" or ">COPY") and its order (PgUp / PgDn
// while editing; empty: the date chain), by default the list of all
// transactions of TRANSACTIONS REVIEW & EDIT. See the routines below for the results.
struct TransactionList {
    std::string path = "TRANSACTIONS>REVIEW & EDIT";
    std::function<int(int slot, int direction)> neighbour;
};
int edit_transaction(int slot, const TransactionList& list = {});
int copy_transaction(int slot, const TransactionList& list = {});
bool delete_transaction_entry(int slot, int row);

// --- the routines ---------------------------------------------------------------------
// Adds transactions until Esc (refusals 21 and 23 before the form).
void add_transactions(const TransactionScreen& s);

// Edits transaction slot and, after PgUp / PgDn (with or without Ctrl), the
// next older / newer one of the list. Returns the slot last shown (for the
// list's cursor), or 0 when the first one was refused (messages 21, 26).
struct EditOutcome {
    int lastSlot = 0;
    int changed = 0;  // transactions written
};
EditOutcome edit_transaction(const TransactionScreen& s, int slot);
// Copies transaction slot into the form; the slot of the copy recorded, 0
// when none was.
int copy_transaction(const TransactionScreen& s, int slot);
// Deletes transaction slot after the confirmation; row > 0: the list row that
// gets the deleting bar. True when deleted.
bool delete_transaction_entry(const TransactionScreen& s, int slot, int row);

// The date-chain neighbour of slot (direction -1 older, +1 newer).
int date_chain_neighbour(int slot, int direction);

// The tax split offered after a new transaction rec (slot) was recorded:
// asks the question when it applies, records the tax transaction. Returns
// its slot, 0 when none was recorded.
int offer_gst_split(const TransactionScreen& s, const TransactionRecord& rec, int fiscalDay);

// Records the form's values as a new transaction (slot, chains, posting, header,
// indexes). Returns the slot, 0 when the table is full.
int record_form(LedgerFiles& F, const FormValues& v);

// Resets the first-addition mark (the next ADD starts at the date, with today's date).
void reset_first_addition();

}  // namespace kes
