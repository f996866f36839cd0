// Transaction slots and their free list, BudgetRecords and theirs, the
// choice of an AccountRecord for a new account, and the three kinds of
// transaction chain (Algorithms).
#pragma once
#include <cstdint>

#include "ledger/ledger_state.h"

namespace kes {

class LedgerFiles;

// Links of slot r in chain slot k (1 date chain, 2 first account, 3 second).
inline int16_t& older_link(OpenLedger& L, int k, int r) { return L.transactionLinks[k][r]; }
inline int16_t& newer_link(OpenLedger& L, int k, int r) { return L.transactionBackLinks[k][r]; }

// The table is full: 1200 slots in use and none free (kMsgTransactionsFull).
bool transaction_table_full(const OpenLedger& L);
// Whether n more transactions can be recorded: slots never used plus those
// on the free list.
bool transaction_room_for(const OpenLedger& L, int n);
// Allocates a slot: the free-list head, or a new record of 64
// spaces after the last. Returns 0 when the table is full. The slot's day
// and links are left 0.
int allocate_transaction_slot(LedgerFiles& F, OpenLedger& L);
// Frees slot r (already unchained and unposted): date "00-00", day and
// chain-slot-1 links 0, pushed on the free list; header rewritten.
void free_transaction_slot(LedgerFiles& F, OpenLedger& L, int r);

// Allocates a BudgetRecord for the account in AccountRecord accountRecord
// (key, owner, zero budgets; the AccountRecord's offset 80 set); returns it.
int allocate_budget_record(LedgerFiles& F, OpenLedger& L, int accountRecord);
void free_budget_record(LedgerFiles& F, OpenLedger& L, int budgetRecord);

// The AccountRecord for a new account: a recyclable entry's
// record (reuse = true), or live count + 5. 0 when the chart is full.
struct RecordChoice { int record; bool reuse; };
RecordChoice choose_account_record(const OpenLedger& L);

// Inserts slot r (fiscal day t, already in L.transactionDays) into a chain.
// k = 1: the date chain; k = 2 / 3: the chain of the account in AccountRecord
// accountRecord (first / second side). Updates the ends (header fields in L,
// the account head, AccountRecord offset 66 on disk).
void insert_into_chain(LedgerFiles& F, OpenLedger& L, int k, int r, int accountRecord);
// Removes slot r from chain slot k (accountRecord as above; unused for k = 1).
void remove_from_chain(LedgerFiles& F, OpenLedger& L, int k, int r, int accountRecord);

}  // namespace kes
