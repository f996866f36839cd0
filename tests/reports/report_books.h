// Ledgers for the user's runs of the reports module: the demo books as
// they are, the demo books with the year closed, an empty ledger and a
// ledger of one account, a full ledger. All made through the ledger store.
#pragma once
#include <filesystem>
#include <string>

namespace kes::test_books {

enum class Books { Demo, DemoDecember, DemoYearClosed, Empty, OneAccount, Big, MidMonth };

// Writes ledger DEMO (Demo; DemoDecember: closed to November; DemoYearClosed), EMPTY, ONE or BIG (300
// accounts, 1200 transactions, four months closed) or MID (a year from
// March 16 to March 15, two months closed) into dir.
// Returns the ledger's name.
std::string make_books(const std::filesystem::path& dir, Books kind);

}  // namespace kes::test_books
