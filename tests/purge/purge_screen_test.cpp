// PURGE TRANSACTIONS from the keyboard, through the real programs.
#include <gtest/gtest.h>

#include "ledger/check.h"
#include "ledger/close.h"
#include "ledger/store.h"
#include "main/purge.h"
#include "tests/support/script_run.h"
#include "tests/utilities/utilities_support.h"

using namespace kestest;

TEST(PurgeScreen, MonthItemsTakeTheirHotLetters) {
    const std::pair<const char*, const char*> cases[] = {
        {"JANUARY", "JJANUARY"}, {"MARCH", "HMARCH"}, {"MAY", "MMAY"},       {"JUNE", "EJUNE"},
        {"JULY", "YJULY"},       {"AUGUST", "TAUGUST"}, {"APRIL", "AAPRIL"}, {"DECEMBER", "DDECEMBER"},
    };
    for (const auto& [name, item] : cases) EXPECT_EQ(kes::purge_month_item(name), item);
}
