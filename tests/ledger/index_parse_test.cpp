// The index texts are read in place, field by field: the numbers and the
// faults found are those of every form a field can take.
#include <gtest/gtest.h>

#include <string>

#include "ledger/index.h"

namespace kes {
namespace {

TEST(IndexParse, NumbersAndFaultsOfEveryFieldForm) {
    struct Case {
        std::string text;
        std::string fault;    // empty: parsed
        double first = 0;     // the first entry's number
        size_t entries = 0;
    };
    const Case cases[] = {
        {"10005,17,-231\r\n", "", 10005, 1},
        {" 10005 , 17 ,\t-231 \r\n10100,1,0\x1a" "garbage", "", 10005, 2},  // blanks, Ctrl-Z
        {"\r\n\r\n1,2,3\r\n\r\n", "", 1, 1},                                // empty lines
        {"1,2,3\n4,5,6", "", 1, 2},                                         // LF alone, no last line end
        {"+7,2,3\r\n", "", 7, 1},
        {"1.5,2,3\r\n", "", 1.5, 1},
        {"-0.25,2,3\r\n", "", -0.25, 1},
        {"1e3,2,3\r\n", "", 1000, 1},
        {"10005,,1\r\n", "line 1: an empty number", 0, 0},
        {"10005,17,\r\n", "line 1: an empty number", 0, 0},
        {"1,2,3,", "line 1: an empty number", 0, 0},
        {"1,2,3\r\n4,x5,6\r\n", "line 2: 'x5' is not a number", 0, 0},
        {"1 2,3,4\r\n", "line 1: '1 2' is not a number", 0, 0},
        {"1e,2,3\r\n", "line 1: '1e' is not a number", 0, 0},
        {"1234567890123,2,3\r\n", "line 1: '1234567890123' is not a number", 0, 0},
        {std::string(65, '1') + ",2,3\r\n", "line 1: a field is far too long", 0, 0},
        {"2000000000,1,1\r\n", "line 1: number 2000000000 is out of range", 0, 0},
        {"1,2\r\n", "an entry is not three numbers (2 numbers in all)", 0, 0},
        {"1,2.5,3\r\n", "entry 1: record and link must be whole numbers", 0, 0},
        {"1,2,3\r\n4,5.5,6\r\n7,x,9\r\n", "line 3: 'x' is not a number", 0, 0},  // a bad field before the grouping
        {"-0,2,3\r\n", "", 0, 1},
        {"999999999,2,3\r\n", "", 999999999, 1},        // nine digits
        {"1000000000,2,3\r\n", "", 1e9, 1},             // ten: the largest in range
        {"-1000000001,2,3\r\n", "line 1: number -1000000001 is out of range", 0, 0},
        {"12 ,2,3\r\n", "", 12, 1},                     // a blank after the digits
        {"12\t\r\n2,3\r\n", "", 12, 1},
        {"1,2,3\x1a", "", 1, 1},                          // Ctrl-Z right after the digits
        {"1,2,3\r\n\r\n4,5,\r\n", "line 3: an empty number", 0, 0},  // lines counted past CR LF
        {"12345678901234567890,2,3\r\n", "line 1: '12345678901234567890' is not a number", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string fault;
        const auto got = parse_account_index(c.text, &fault);
        EXPECT_EQ(fault, c.fault);
        ASSERT_EQ(got.has_value(), c.fault.empty());
        if (!got) continue;
        ASSERT_EQ(got->size(), c.entries);
        EXPECT_EQ((*got)[0].number, c.first);
    }
    // as many entries as an account index may hold, and one number more
    std::string full;
    for (int i = 1; i <= 1000; ++i) full += std::to_string(i) + "," + std::to_string(i + 4) + ",0\r\n";
    std::string fault0;
    const auto all = parse_account_index(full, &fault0);
    ASSERT_TRUE(all) << fault0;
    ASSERT_EQ(all->size(), 1000u);
    EXPECT_EQ(all->back().number, 1000);
    EXPECT_EQ(all->back().record, 1004);
    EXPECT_FALSE(parse_account_index(full + "1", &fault0));
    EXPECT_EQ(fault0, "holds far too many numbers");
    // the slots of a transaction index, four lines each
    std::string fault;
    const auto slots = parse_transaction_index("37\r\n12,0\r\n-15,9\r\n0,0\r\n", &fault);
    ASSERT_TRUE(slots) << fault;
    ASSERT_EQ(slots->size(), 1u);
    EXPECT_EQ((*slots)[0].day, 37);
    EXPECT_EQ((*slots)[0].older[1], -15);
    EXPECT_EQ((*slots)[0].newer[0], 0);
    EXPECT_FALSE(parse_transaction_index("37,12,0,-15,9,0,0\r\n1,2,3,4,5,6.5,7\r\n", &fault));
    EXPECT_EQ(fault, "slot 2: numbers must be whole");
    EXPECT_FALSE(parse_transaction_index("37,12,0,-15,9,0\r\n", &fault));
    EXPECT_EQ(fault, "a slot is not seven numbers (6 numbers in all)");
}

}  // namespace
}  // namespace kes
