// The module's screens driven from the keyboard: REPORTS menu, month menu,
// browse, SELECT ACCOUNTS and the F10 device cycle.
#include <gtest/gtest.h>

#include "ledger/store.h"
#include "console/report_engine.h"
#include "reports/module.h"
#include "tests/reports/ledger_builder.h"
#include "tests/reports/reports_test_support.h"
#include "tests/support/script_run.h"

using namespace kes;
using namespace kes::testing_reports;

namespace {

struct ReportsScreens : ::testing::Test {
    kestest::TempDir dir;
    LedgerFiles F;
    QueueBackend* q = nullptr;
    void SetUp() override {
        setup_state(dir.path.string());
        make_small_ledger(dir.path, F, state());
        state().ledgerDir = "C:\\";
        state().outputDevice = kDeviceScreen;
        q = &use_queue_console();
        browse() = BrowseBuffer{};
        reports_module_load(F);
        select_all_accounts();
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (int r = 1; r <= 25; ++r) out.push_back(screen_row(r));
        return out;
    }
};

TEST_F(ReportsScreens, TrialBalanceInBrowseFromTheMenu) {
    // T: TRIAL BALANCE; the month menu offers JANUARY and FEBRUARY (C + 1)
    q->keys = {'T', 'J'};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    std::vector<std::string> s = rows();
    EXPECT_EQ(s[0].substr(0, 42), "JANUARY Trial Balance for SMALL BOOKS/1993");
    EXPECT_EQ(s[2].substr(0, 61), std::string(52, ' ') + "BEGINNING");
    EXPECT_EQ(s[5].substr(0, 13), "    101 SALES");
    EXPECT_EQ(s[6].substr(0, 40), "       .00 SALES" + std::string(24, ' '));
    EXPECT_EQ(s[6].substr(40, 39), std::string(13, ' ') + "         0.00" + std::string(13, ' '));
    EXPECT_NE(s[24].find("BROWSE"), std::string::npos);
    EXPECT_NE(s[24].find("PRINT"), std::string::npos);
    // Right pans to column offset 68: the current columns follow the
    // fixed 40
    q->keys = {kKeyRight};
    EXPECT_THROW(browse_view(), KeysExhausted);
    s = rows();
    EXPECT_EQ(s[6].substr(40, 39), std::string(12, ' ') + "       20.00 " + std::string(14, ' '));
}

TEST_F(ReportsScreens, TooWideWithBrowseOffAndMonthMenuItems) {
    state().reportBrowse = 0;
    q->keys = {'T', 'F', ' '};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    // back at the month menu after the message; it shows two months
    std::string all;
    for (const std::string& r : rows()) all += r + "\n";
    EXPECT_NE(all.find("Trial Balance for"), std::string::npos);
    EXPECT_NE(all.find("FEBRUARY"), std::string::npos);
    EXPECT_EQ(all.find("MARCH"), std::string::npos);
    q->keys = {'T', 'F'};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_NE(screen_row(12).find("REPORT TOO WIDE FOR SCREEN OUTPUT AND BROWSE OFF OR NOT AVAILABLE"), std::string::npos);
}

TEST_F(ReportsScreens, DeviceCycleAndSelectAccounts) {
    // screen -> printer (ready: the printer file can be written)
    q->keys = {key_f(10)};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_EQ(state().outputDevice, kDevicePrinter);
    EXPECT_EQ(screen_row(24).substr(68, 9), "PRINTER  ");
    // with port NONE the printer is skipped: screen -> disk file
    state().printerType = 3;
    state().outputDevice = kDeviceScreen;
    q->keys = {key_f(10)};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_EQ(state().outputDevice, kDeviceDisk);
    EXPECT_EQ(screen_row(24).substr(68, 9), "DISK FILE");
    // F9 excludes sub-accounts; SELECT ACCOUNTS then lists the main accounts
    state().subAccountsIncluded = -1;
    q->keys = {key_f(9), 'S'};
    EXPECT_THROW(reports_menu(), KeysExhausted);
    EXPECT_EQ(state().subAccountsIncluded, 0);
    EXPECT_EQ(screen_row(4).substr(23, 13), " 101.00 SALES");
    EXPECT_EQ(screen_row(5).substr(23, 12), " 401.00 RENT");
    EXPECT_EQ(screen_row(4)[61], '\x11');
    // F2 unmarks the account at the pointer
    q->keys = {key_f(2)};
    EXPECT_THROW(select_accounts_screen(), KeysExhausted);
    EXPECT_EQ(state().accountSelected[1], 0);
    EXPECT_EQ(screen_row(4)[61], ' ');
}

// SAVE to another directory: the file goes there, and the ledger's
// directory is the current one again afterwards, so the next dialogue
// offers it.
TEST_F(ReportsScreens, SaveToAnotherDirectoryComesBackToTheLedgerDirectory) {
    std::filesystem::create_directory(dir.path / "SUB");
    q->keys = {key_f(5)};
    for (int i = 0; i < 60; ++i) q->keys.push_back(kKeyBackspace);
    type(*q, "C:\\SUB");
    q->keys.push_back(kKeyEnter);
    type(*q, "X");
    q->keys.push_back(kKeyEnter);
    q->keys.push_back(kKeyEsc);
    select_accounts_screen();
    EXPECT_TRUE(q->keys.empty());
    EXPECT_EQ(kestest::read_file(dir.path / "SUB" / "X.SEL").substr(0, 10), "10100,-1\r\n");
    EXPECT_EQ(current_path(), "C:\\");
}

}  // namespace
