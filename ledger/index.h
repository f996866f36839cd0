// The two index text files: ".ACI", three numbers per account
// entry, and ".TRI", seven numbers per transaction slot. Readers take commas
// and line ends (CR, LF) alike as separators, ignore spaces and stop at a
// DOS end-of-file mark (Ctrl-Z).
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ledger/ledger_state.h"

namespace kes {

struct AciEntry { double number; int record; int head; };
struct TriSlot { int day; std::array<int, 3> older; std::array<int, 3> newer; };  // [0..2] = chain slots 1..3

// Parses an index text into its numbers, grouped. On a fault returns nullopt
// and sets *fault to a plain-words description ("line 3: 'x' is not a
// number", "the numbers do not come in threes").
std::optional<std::vector<AciEntry>> parse_account_index(const std::string& text, std::string* fault);
std::optional<std::vector<TriSlot>> parse_transaction_index(const std::string& text, std::string* fault);

// Texts of the state's indexes. ".ACI": "10005,17,-231\r\n" per entry.
// ".TRI" four lines per slot ("37\r\n12,0\r\n-15,9\r\n0,0\r\n") or, for next
// year's ledger, the seven numbers on one line ("37,12,0,-15,9,0,0\r\n").
enum class TriForm;
std::string format_account_index(const OpenLedger& L);
std::string format_transaction_index(const OpenLedger& L, TriForm form);
std::string format_tri_slots(const std::vector<TriSlot>& slots, TriForm form);

}  // namespace kes
