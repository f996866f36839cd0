// The options module KESTRLC4: its rules, and its three screens through the
// real programs (started from the utilities menu, handing back to it).
#include <gtest/gtest.h>

#include <cstring>

#include "options/option_rules.h"
#include "tests/utilities/utilities_support.h"

using namespace kestest;

namespace {

// KEST.DAT as the first run writes it, with line 12 (and page and text
// length) replaceable.
std::string kest_dat(int page = 66, int text = 60, const std::string& line12 = "0,0,\"0\",\"\",\"$$\",\"\"") {
    // Twelve lines, each ended by CR LF. Page and text length are the third and fourth, so lines()
    // gives them as entries 2 and 3; the row of choices is entry 10 and line12 is entry 11.
    return "7\r\n0\r\n" + std::to_string(page) + "\r\n" + std::to_string(text) +
           "\r\n15\r\n18\r\n176\r\n177\r\n223\r\n185\r\n53,3,3,0,-1,1,-1,0,-1,-1,0,0,-1\r\n" + line12 + "\r\n";
}

// Lines of a settings file (CR LF removed).
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t b = 0, e;
    // Only text ended by CR LF counts as a line, and a last piece without it is left out. The
    // tests' check for 12 lines therefore also shows that the last line was ended.
    while ((e = text.find("\r\n", b)) != std::string::npos) {
        out.push_back(text.substr(b, e - b));
        b = e + 2;
    }
    return out;
}

// BOOKS in dir: the built-in account, an expense 450.00 and a liability 910.00.
void make_books(const fs::path& dir) {
    // Local, so the ledger's files are closed on return, before a program is started on them.
    kes::LedgerFiles F;
    kes::OpenLedger L;
    kes::test::make_ledger(dir, "BOOKS", F, L, kes::test::household_ledger());
    // Both are there for the tax screen: 450.00 exists but is no liability and is refused, 910.00
    // is accepted.
    add_account(F, L, "450", 0, "FOOD");
    add_account(F, L, "910", 0, "GST COLLECTED");
}

// A home with BOOKS and a settings file (the first run's unless given).
struct OptionsHome : Home {
    explicit OptionsHome(const std::string& settings = kest_dat()) {
        make_books(dir.path);
        write_file(dir.path / "KEST.DAT", settings);
    }
    // Reads the file afresh at each call, so a test can compare it before and after a run.
    std::string settings() const { return read_file(dir.path / "KEST.DAT"); }
    // keys typed in the OPTIONS menu, reached from the utilities menu
    RunResult options(const std::string& keys) const { return run(open_keys("BOOKS") + "UO" + keys); }
};

}  // namespace

TEST(OptionsRules, SettingsChecksInTheirOrder) {
    // The field is the number of the entry the message is about, counted from 1, and 0 when the
    // settings are accepted.
    struct Case { int page, text, code1, code2, code7; const char* message; int field; };
    // The later rows break several rules at once to fix which one is reported. Page 7 with text 60
    // is told of the text length, not of the minimum; with currency code 32 as well, that code
    // comes first. Equal lengths pass, despite the wording "greater than", so 7 and 7 get as far
    // as the minimum.
    const Case cases[] = {
        {66, 60, 36, 36, 176, "", 0},
        {60, 60, 36, 36, 176, "", 0},
        {8, 8, 36, 36, 176, "", 0},
        {66, 60, 32, 36, 176, "Character code must be between 33 and 255", 1},
        {66, 60, 36, 256, 176, "Character code must be between 33 and 255", 2},
        {60, 61, 36, 36, 176, "page length must be greater than text length", 3},
        {66, 60, 36, 36, 256, "code out of range", 7},
        {7, 7, 36, 36, 176, "minimum page and/or text length is 8", 3},
        {66, 7, 36, 36, 176, "minimum page and/or text length is 8", 4},
        {7, 60, 36, 36, 176, "page length must be greater than text length", 3},
        {7, 60, 32, 36, 999, "Character code must be between 33 and 255", 1},
    };
    for (const Case& c : cases) {
        // Entry 0 is a filler, so that an entry's position is its field number: 1 and 2 are the
        // currency codes, 3 the page length, 4 the text length and 7 the code varied here.
        kes::SettingsNumbers v{0, c.code1, c.code2, c.page, c.text, 15, 18, c.code7, 177, 223, 185};
        const kes::SettingsCheck r = kes::check_settings(v);
        EXPECT_EQ(r.message, c.message) << c.page << " " << c.text;
        EXPECT_EQ(r.field, c.field) << c.page << " " << c.text;
    }
    // A number gets a leading blank unless it has three digits already. The width is not fixed: 7
    // gives two characters, 36 and 255 give three.
    EXPECT_EQ(kes::settings_number_text(36), " 36");
    EXPECT_EQ(kes::settings_number_text(255), "255");
    EXPECT_EQ(kes::settings_number_text(7), " 7");
}

TEST(OptionsRules, SetupCodesRateAndAccountForms) {
    struct Codes { const char* typed; bool ok; std::vector<int> codes; const char* shown; };
    // Reading stops at the first bad code and keeps those before it: "27 256 15" fails with 27
    // alone, and the 15 is not taken. An empty text is valid and means no codes. 0 is out of
    // range, and "0027" is refused although its value would fit.
    const Codes codes[] = {
        {"27 64  15", true, {27, 64, 15}, "27 64 15"},
        {"  27", true, {27}, "27"},
        {"", true, {}, ""},
        {"27 1000", false, {27}, "27"},
        {"27 256 15", false, {27}, "27"},
        {"0027", false, {}, ""},
        {"255 1", true, {255, 1}, "255 1"},
        {"0", false, {}, ""},
    };
    for (const Codes& c : codes) {
        const kes::SetupCodes r = kes::parse_setup_codes(c.typed);
        EXPECT_EQ(r.ok, c.ok) << c.typed;
        // The codes are held as bytes, one character for each code, so the expected numbers are
        // turned into a string before comparing.
        EXPECT_EQ(r.codes, std::string(c.codes.begin(), c.codes.end())) << c.typed;
        EXPECT_EQ(kes::setup_codes_text(r.codes), c.shown) << c.typed;
    }
    // Blanks inside the number are dropped, so " 1 2." is 12.00, and the result is five characters
    // wide. Nothing typed gives "  .00" while a typed 0 gives " 0.00".
    const std::pair<const char*, const char*> rates[] = {
        {"7.5", " 7.50"}, {"0", " 0.00"}, {"", "  .00"}, {" 1 2.", "12.00"}, {"12.345", "12.34"}, {".5", "  .50"},
    };
    for (auto [typed, rate] : rates) EXPECT_EQ(kes::normalize_tax_rate(typed), rate) << typed;
    // Both written forms of zero must be recognised, since an empty field and a typed 0 are
    // normalised differently.
    EXPECT_TRUE(kes::tax_rate_is_zero(" 0.00"));
    EXPECT_TRUE(kes::tax_rate_is_zero("  .00"));
    EXPECT_FALSE(kes::tax_rate_is_zero(" 0.05"));
    // Decimals are filled on the right and the account number on the left: "201.5" becomes 201.50
    // and "20" becomes 020.00. "1000" has too many digits and comes out as 000.00, the same as an
    // empty field.
    const std::pair<const char*, const char*> accounts[] = {
        {"201.5", "201.50"}, {"20", "020.00"}, {"", "000.00"}, {"9 10", "910.00"}, {"1000", "000.00"},
    };
    for (auto [typed, key] : accounts) EXPECT_EQ(kes::normalize_liability_account(typed), key) << typed;
    // The types go round 1, 3, 4 and back to 1. Type 2, shown as SERIAL, is never reached this
    // way; it can only come from the settings file.
    EXPECT_EQ(kes::next_printer_type(1), 3);
    EXPECT_EQ(kes::next_printer_type(3), 4);
    EXPECT_EQ(kes::next_printer_type(4), 1);
}

TEST(OptionsRules, StartupPathAlternatives) {
    using P = kes::StartupPath;
    // Joins the alternatives into one string, so a single comparison checks their number, order
    // and contents.
    auto pairs = [](const std::vector<P>& v) {
        std::string out;
        for (const P& p : v) out += "(" + p.dir + "," + p.ledger + ")";
        return out;
    };
    // The first entry is the stored path, and each F9 on the choices screen moves one further. The
    // open ledger's directory, that directory with the ledger, and the empty path all appear once,
    // without repeating the stored one.
    EXPECT_EQ(pairs(kes::startup_alternatives({"", ""}, "C:\\DATA", "BOOKS")), "(,)(C:\\DATA,)(C:\\DATA,BOOKS)");
    EXPECT_EQ(pairs(kes::startup_alternatives({"C:\\DATA", "BOOKS"}, "C:\\DATA", "BOOKS")),
              "(C:\\DATA,BOOKS)(C:\\DATA,)(,)");
    // A stored path that is not the open ledger's comes first, followed by its directory alone,
    // which makes five alternatives instead of three.
    EXPECT_EQ(pairs(kes::startup_alternatives({"C:\\A", "X"}, "C:\\DATA", "BOOKS")),
              "(C:\\A,X)(C:\\A,)(C:\\DATA,)(C:\\DATA,BOOKS)(,)");
    EXPECT_EQ(pairs(kes::startup_alternatives({"C:\\DATA", ""}, "C:\\DATA", "BOOKS")),
              "(C:\\DATA,)(C:\\DATA,BOOKS)(,)");
}

TEST(OptionsSettings, EdgeCasesOfTheScreen) {
    struct Case {
        const char* name;
        std::string settings;  // KEST.DAT before
        const char* keys;      // typed on the SETTINGS screen
        const char* message;   // row 25 afterwards
        // The row is the field number of check_settings plus 3: the page length, field 3, is
        // edited in row 6.
        int fieldRow;          // row of the field edited then, 0: recorded
    };
    // Length errors show on {Enter}, while a code out of range is already refused on leaving its
    // field with {Down} or {Up}. {Up} from the first field goes round to the last, the setup codes
    // in row 15.
    const Case cases[] = {
        {"equal lengths are accepted", kest_dat(), "{Down}{Down}60{Enter}", "", 0},
        {"text 61 over page 60", kest_dat(), "{Down}{Down}60{Down}61{Enter}",
         "page length must be greater than text length", 6},
        {"page 7 text 7", kest_dat(7, 7), "{Enter}", "minimum page and/or text length is 8", 6},
        {"text 7 page 66", kest_dat(), "{Down}{Down}{Down}{Del}{Del}7{Enter}", "minimum page and/or text length is 8", 7},
        {"page 7 text 60", kest_dat(), "{Down}{Down}{Del}{Del}7{Enter}", "page length must be greater than text length", 6},
        {"currency code 32", kest_dat(), "{Del}{Del}32{Down}", "Character code must be between 33 and 255", 4},
        {"code out of range", kest_dat(), "{Down}{Down}{Down}{Down}{Down}{Down}{Del}{Del}{Del}256{Up}",
         "code out of range", 10},
        {"setup codes 27 1000", kest_dat(), "{Up}27 1000{Enter}", "Codes must be between 1 and 255", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh home for each case, so settings recorded by one case cannot reach the next.
        OptionsHome home(c.settings);
        const RunResult r = home.options(std::string("S{snap}") + c.keys + "{snap}");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_GE(r.snaps.size(), 2u);
        const Snapshot& s = r.snaps[1];
        // The message is padded to 50 columns, so the remains of a longer one would fail the
        // check; an empty message requires a blank row.
        EXPECT_EQ(s.text(25, 1, 50), c.message + std::string(50 - std::strlen(c.message), ' '));
        if (c.fieldRow) {
            // The bracket marks the field being edited: after a refusal the cursor must stand in
            // the field at fault.
            EXPECT_EQ(s.text(c.fieldRow, 39, 1), "[");
            EXPECT_EQ(home.settings(), c.settings);  // nothing recorded
        } else {
            EXPECT_TRUE(screen_has(s, "OPTIONS MENU"));
            const auto l = lines(home.settings());
            ASSERT_EQ(l.size(), 12u);
            EXPECT_EQ(l[2], "60");
            EXPECT_EQ(l[3], "60");
            // Recording the settings also changes the second and third numbers of this line, from
            // 3,3 to 0,0.
            EXPECT_EQ(l[10].substr(0, 7), "53,0,0,");
        }
    }
}

TEST(OptionsSettings, FreshInstallationAndSetupCodesRecorded) {
    // A plain Home instead of OptionsHome, which would write a settings file and so hide the first
    // start.
    Home home;
    make_books(home.dir.path);  // no KEST.DAT: the first start writes it
    const RunResult r = home.run(open_keys("BOOKS") + "UOS{snap}{Up}27 64  15{Down}{snap}{Enter}{snap}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const Snapshot& s = r.snaps[0];
    EXPECT_EQ(s.text(1, 1, 36), "UTILITIES & OPTIONS>OPTIONS>SETTINGS");
    EXPECT_EQ(s.text(4, 17, 24), "Currency screen code$:[3");
    EXPECT_EQ(s.text(4, 37, 1), "$");
    EXPECT_EQ(s.text(5, 17, 26), "Currency printer code:  36");
    EXPECT_EQ(s.text(6, 40, 8), " 66 line");
    EXPECT_EQ(s.text(6, 50, 20), ">7 and >=text length");
    EXPECT_EQ(s.text(22, 19, 42), " Press <Enter> to record, <Esc> to cancel ");
    // the codes shown again with single blanks, recorded as three bytes
    EXPECT_EQ(r.snaps[1].text(15, 40, 9), "27 64 15 ");
    EXPECT_TRUE(screen_has(r.snaps[2], "OPTIONS MENU"));
    const auto l = lines(read_file(home.dir.path / "KEST.DAT"));
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(l[0], "36");  // the currency screen code
    // The last ten characters: the \"$$\" entry, a comma, and the codes 27, 64 and 15 as the bytes
    // ESC, @ and 0F between quotes.
    EXPECT_EQ(l[11].substr(l[11].size() - 10), "\"$$\",\"\x1b@\x0f\"");
}

TEST(OptionsChoices, EscLeavesTheFileAndTheStateAsTheyWere) {
    OptionsHome home;
    const std::string before = home.settings();
    // C is chosen a second time within the same run, so the last snapshot shows that the choices
    // held in memory are back too, which the file alone could not tell.
    const RunResult r = home.options("C{F1}{F3}{snap}{Esc}C{snap}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.snaps[0].text(4, 50, 12), "DEBIT/CREDIT");
    EXPECT_EQ(r.snaps[0].text(6, 50, 3), "OFF");
    EXPECT_EQ(home.settings(), before);
    EXPECT_EQ(r.snaps[1].text(4, 50, 12), "  TO / FROM ");
    EXPECT_EQ(r.snaps[1].text(6, 50, 3), " ON");
}

TEST(OptionsChoices, RecordedChoicesAreInForceAtOnceAndAfterARestart) {
    OptionsHome home;
    // F10 (DD-MM), F2 twice (PARALLEL, NONE, OTHER), Alt+F3 (colour), Alt+F2
    // (tax), F1 (DEBIT/CREDIT); then the accounts module's menu
    const RunResult r =
        home.options("C{F10}{F2}{snap}{F2}{A-F3}{A-F2}{F1}{snap}{Enter}{snap}C{attr}{Esc}Q{snap}{Esc}A{snap}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // The first F2 goes from PARALLEL, type 1, to NONE, type 3; the second goes on to OTHER, type
    // 4, the number recorded below.
    EXPECT_EQ(r.snaps[0].text(5, 50, 8), "  NONE  ");
    EXPECT_EQ(r.snaps[1].text(5, 50, 8), " OTHER  ");
    EXPECT_EQ(r.snaps[1].text(14, 50, 5), "DD-MM");
    // the tax item is there now
    EXPECT_TRUE(screen_has(r.snaps[2], "GOODS & SERVICES TAX"));
    // the colour table: the title in entry 3 of the colour attributes
    EXPECT_EQ(r.snaps[3].attr(1, 1), 116);
    // back in the utilities menu, the date in the new order
    EXPECT_TRUE(screen_has(r.snaps[4], "UTILITIES & OPTIONS MENU"));
    EXPECT_TRUE(screen_has(r.snaps[4], "15-03-26"));
    // and in the accounts module
    EXPECT_EQ(r.snaps[5].text(24, 37, 12), "DEBIT/CREDIT");
    EXPECT_TRUE(screen_has(r.snaps[5], "15-03-26"));
    const auto l = lines(home.settings());
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(l[1], "-1");
    // Compared with kest_dat(), three numbers differ: the fourth is now -1, the sixth went from 1
    // to 4 for the printer, and the last from -1 to 0. The whole line is compared, so the others
    // must be unchanged.
    EXPECT_EQ(l[10], "53,3,3,-1,-1,4,-1,0,-1,-1,0,0,0");
    EXPECT_EQ(l[11].substr(0, 5), "0,-1,");
    // a new run starts with them
    const RunResult next = home.run(open_keys("BOOKS") + "{snap}");
    // This run shares nothing with the first but the files in the home directory, so the date
    // order can only come from there.
    EXPECT_TRUE(screen_has(next.snaps[0], "15-03-26"));
    EXPECT_TRUE(screen_has(next.snaps[0], "MAIN MENU"));
}

TEST(OptionsChoices, SerialFromTheFileGivesWayToNone) {
    std::string dat = kest_dat();
    // Changes the sixth number of the choices line, the printer type, from 1 to 2; the rest of the
    // line stays the same.
    dat.replace(dat.find("-1,1,-1"), 7, "-1,2,-1");
    OptionsHome home(dat);
    // F1 is not the printer's key, which is F2, yet it is enough to turn SERIAL into NONE.
    const RunResult r = home.options("C{snap}{F1}{snap}");
    EXPECT_EQ(r.snaps[0].text(5, 50, 8), " SERIAL ");
    EXPECT_EQ(r.snaps[1].text(5, 50, 8), "  NONE  ");
}

TEST(OptionsChoices, StartupPathIsUsedByTheNextStart) {
    Home home;
    fs::create_directory(home.dir.path / "DATA");
    make_books(home.dir.path / "DATA");
    // The settings file stays in the home directory, while the ledger is in DATA below it, so the
    // path to the ledger has to be typed at the first start.
    write_file(home.dir.path / "KEST.DAT", kest_dat());
    // The path is typed in lower case but shown and recorded in upper case. Two F9 go from the
    // empty path to C:\\DATA alone and then to C:\\DATA with BOOKS.
    RunResult r = home.run("c:\\data{Enter}BOOKS{Enter} UOC{snap}{F9}{snap}{F9}{snap}{Enter}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.snaps[0].text(13, 11, 10), "is now -> ");
    EXPECT_EQ(r.snaps[1].text(13, 11, 18), "change to C:\\DATA ");
    EXPECT_EQ(r.snaps[2].text(13, 72, 8), "BOOKS   ");
    EXPECT_EQ(read_file(home.dir.path / "KESTPATH.DAT"), "C:\\DATA\r\nBOOKS\r\n");
    // the next start opens BOOKS without asking
    r = home.run("{snap} UOC{F9}{F9}{snap}{Enter}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // Now C:\\DATA with BOOKS is the stored path, so the same two F9 lead past the directory alone
    // to the empty path.
    EXPECT_EQ(r.snaps[0].text(1, 1, 26), "LEDGER: Household accounts");
    // the empty alternative deletes the file: the start after asks again
    EXPECT_EQ(r.snaps[1].text(13, 21, 10), std::string(10, ' '));
    EXPECT_FALSE(fs::exists(home.dir.path / "KESTPATH.DAT"));
    r = home.run("{snap}");
    EXPECT_EQ(r.snaps[0].text(2, 1, 22), "DRIVE:\\PATH TO LEDGER ");
}

TEST(OptionsTax, RateZeroKeepsTheStoredAccountAndTheAccountChecks) {
    // The tax is in use (-1) at rate 5 with account 900. The file holds both without decimals, and
    // the screen shows them as 5.00 and 900.00.
    const std::string line12 = "0,-1,\"5\",\"900\",\"$$\",\"\"";
    {
        OptionsHome home(kest_dat(66, 60, line12));
        // with the tax in use a zero rate is recorded only after Y
        const RunResult r = home.options("G{snap}{Del}{Del}{Del}{Del}0{Down}950{Enter}Y{snap}");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        EXPECT_EQ(r.snaps[0].text(1, 1, 48), "UTILITIES & OPTIONS>OPTIONS>GOODS & SERVICES TAX");
        EXPECT_EQ(r.snaps[0].text(4, 16, 17), "Tax rate:[5.00 ]%");
        EXPECT_EQ(r.snaps[0].text(5, 7, 25), "Liability account: 900.00");
        EXPECT_TRUE(screen_has(r.snaps[1], "OPTIONS MENU"));
        // The typed 950 is dropped: with a zero rate the stored account stays, even in its old
        // form without decimals. Nor is 950 looked up, though it is not in the chart and is
        // refused below when the rate is 7.5.
        EXPECT_EQ(lines(home.settings())[11], "0,-1,\" 0.00\",\"900\",\"$$\",\"\"");
    }
    OptionsHome home(kest_dat(66, 60, line12));
    // After each refusal the account field stays open, so the next number is typed straight into
    // it: 950 is not in the chart, 450 is an expense, and 910 is accepted.
    const RunResult r = home.options("G7.5{Down}950{Enter}{snap}450{Enter}{snap}910{Enter}{snap}");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // a number in the liability range that is not in the chart
    EXPECT_EQ(r.snaps[0].text(24, 1, 18), "Account NOT FOUND.");
    EXPECT_EQ(r.snaps[0].beeps, 1);
    EXPECT_EQ(r.snaps[0].text(5, 25, 1), "[");
    EXPECT_EQ(r.snaps[1].text(24, 1, 42), "Must be a LIABILITY account. ( 900 to 999)");
    EXPECT_EQ(r.snaps[1].text(5, 34, 4), "FOOD");
    EXPECT_TRUE(screen_has(r.snaps[2], "OPTIONS MENU"));
    // With a rate above zero both values are recorded in their normalised forms, so the account
    // now has its decimals.
    EXPECT_EQ(lines(home.settings())[11], "0,-1,\" 7.50\",\"910.00\",\"$$\",\"\"");
}
