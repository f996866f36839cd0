// SELECT ACCOUNTS: saving and loading selections, in process on the small
// report ledger (101.00 SALES, its sub-accounts, 401.00 RENT, 801.00 ...).
#include <gtest/gtest.h>

#include "console/report_engine.h"
#include "ledger/store.h"
#include "reports/module.h"
#include "tests/reports/ledger_builder.h"
#include "tests/reports/reports_test_support.h"
#include "tests/support/script_run.h"

using namespace kes;
using namespace kes::testing_reports;

namespace {

struct SelectAccounts : SmallLedgerReports {
    // F5 or F6, the directory as offered, the name typed
    void dialogue(int key, const std::string& name) {
        q->keys = {key, kKeyEnter};
        type(*q, name);
        q->keys.push_back(kKeyEnter);
    }
    std::string message_line() {
        std::string m = screen_row(25);
        while (!m.empty() && m.back() == ' ') m.pop_back();
        return m;
    }
    std::vector<std::string> sel_files() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path))
            if (e.path().extension() == ".sel" || e.path().extension() == ".SEL") out.push_back(e.path().filename());
        return out;
    }
};

}  // namespace

// A name that cannot be a file name is refused at the name field with
// message 36: never a silent return that looks like a save, never a file
// named with a wildcard.
TEST_F(SelectAccounts, SaveRefusesNamesThatAreNoFileNames) {
    for (const char* name : {"A/B", "A\\B", "A*", "A?B"}) {
        SCOPED_TRACE(name);
        dialogue(key_f(5), name);
        EXPECT_THROW(select_accounts_screen(), KeysExhausted);
        EXPECT_EQ(message_line(), "INVALID FILENAME SPECIFICATION.");
        EXPECT_EQ(screen_row(2).substr(0, 24), "DRIVE:\\PATH TO SAVE TO? ");  // still in the dialogue
        EXPECT_TRUE(sel_files().empty());
    }
    dialogue(key_f(5), "GOOD");
    EXPECT_THROW(select_accounts_screen(), KeysExhausted);
    EXPECT_EQ(message_line(), "");
    EXPECT_EQ(kestest::read_file(dir.path / "GOOD.SEL").substr(0, 10), "10100,-1\r\n");
}

// A file that is not a selection is refused with a message; the selection
// stays as it was.
TEST_F(SelectAccounts, LoadRefusesWhatIsNoSelection) {
    const std::pair<const char*, std::string> files[] = {
        {"JUNK", std::string("\x00\x01\xff\xfe binary\r\n", 13)},
        {"EMPTY", ""},
        {"WORDS", "hello,world\r\n"},
        {"FLAGS", "10100,5\r\n"},
        {"HALF", "10100,0\r\n10101\r\n"},
    };
    Selection& sel = state().accountSelected;
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        kestest::write_file(dir.path / (std::string(name) + ".sel"), text);
        select_all_accounts();
        sel[2] = 0;
        const Selection before = sel;
        dialogue(key_f(6), name);
        EXPECT_THROW(select_accounts_screen(), KeysExhausted);
        EXPECT_EQ(message_line(), "FILE C:\\" + std::string(name) + ".sel IS NOT A SELECTION FILE.");
        EXPECT_TRUE(sel == before);
    }
    // a file of our own loads as before
    kestest::write_file(dir.path / "OWN.sel", "10100,0\r\n10101,-1\r\n");
    dialogue(key_f(6), "OWN");
    EXPECT_THROW(select_accounts_screen(), KeysExhausted);
    EXPECT_EQ(message_line(), "");
    EXPECT_EQ(sel[1], 0);
    EXPECT_EQ(sel[2], -1);
}
