// The help key: the list of the current screen's keys over the screen, the
// screen given back exactly, and the guide's key tables from the same table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "console/help.h"
#include "tests/toolkit/toolkit_run.h"

using namespace kestest;

namespace {

bool has(const Snapshot& s, const std::string& text) { return s.screen().find(text) != std::string::npos; }

const char* const kBegin = "<!-- keys: the help key's table -->\n";
const char* const kEnd = "<!-- /keys -->\n";

}  // namespace

TEST(ToolkitHelp, GuideKeyTablesAreTheHelpTable) {
    // KESTREL_UPDATE_GUIDE=1 writes the tables into the guide instead.
    const fs::path guide = fs::path(KES_SOURCE_DIR) / "docs" / "GUIDE.md";
    std::string text = read_file(guide);
    const auto begin = text.find(kBegin);
    auto end = text.find(kEnd);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    ASSERT_LT(begin, end);
    const std::size_t from = begin + std::string(kBegin).size();
    const std::string generated = "\n" + kes::help_guide_tables();
    const char* update = std::getenv("KESTREL_UPDATE_GUIDE");
    if (update && std::string(update) == "1") {
        text.replace(from, end - from, generated);
        end = from + generated.size();
        write_file(guide, text);
    }
    EXPECT_EQ(text.substr(from, end - from), generated) << "run the test with KESTREL_UPDATE_GUIDE=1 to refresh the guide";
    // every screen's keys are in the guide, and each line is a table row
    for (const kes::HelpEntry& e : kes::help_table()) {
        EXPECT_NE(text.find("**" + e.heading + ".**"), std::string::npos) << e.heading;
        for (const kes::HelpLine& l : e.lines) EXPECT_NE(generated.find(" | " + l.meaning + " |"), std::string::npos) << l.meaning;
    }
}

TEST(ToolkitHelp, EveryPageFitsTheScreenUncut) {
    // the longest pages: a screen's own keys with the field keys under them
    for (const kes::HelpEntry& e : kes::help_table()) {
        SCOPED_TRACE(e.heading);
        const kes::HelpScope scope(e.topic);
        for (bool inField : {false, true}) {
            const kes::HelpPage page = kes::current_help_page(inField);
            EXPECT_LE(page.lines.size(), 21u);
            EXPECT_LE(page.title.size(), 74u);
            for (const std::string& l : page.lines) EXPECT_LE(l.size(), 74u) << l;
        }
    }
    // a menu of thirteen items and its leave item, with a module's keys
    std::vector<std::string> items(13, "LLIST OF ACCOUNTS AND A LONG ITEM TEXT");
    items.push_back("QQUIT (PREVIOUS MENU)");
    const kes::MenuHelpScope scope("REPORTS", items, 2, kes::HelpTopic::BarGraphsMenu);
    const kes::HelpPage page = kes::current_help_page(false);
    EXPECT_LE(page.lines.size(), 21u);
    for (const std::string& l : page.lines) EXPECT_LE(l.size(), 74u) << l;
}

TEST(ToolkitHelp, MenuOverlayListsItsHotLettersAndEscRestoresEveryCell) {
    // EXPORT has hot letters that are not the first letter (2 in DBASE 2)
    DriverRun d = drive("menu", "{snap}{attr}{F12}{snap}{Down}X{Enter}{Esc}{snap}{attr}{Down}{Enter}",
                        {{"TOOLKIT_MENU", "export"}, {"TOOLKIT_DEPTH", "2"}});
    ASSERT_GE(d.run.snaps.size(), 5u);
    const Snapshot& over = d.snap(2);
    EXPECT_TRUE(has(over, "KEYS OF THE EXPORT MENU")) << over.screen();
    EXPECT_TRUE(has(over, "2  DBASE 2 (DBF)")) << over.screen();
    EXPECT_TRUE(has(over, "Q  QUIT (PREVIOUS MENU)")) << over.screen();
    EXPECT_TRUE(has(over, "Esc: back to the screen")) << over.screen();
    EXPECT_TRUE(has(over, "back to the previous menu")) << over.screen();
    // keys other than Esc do nothing to the overlay or the menu
    EXPECT_EQ(d.snap(3).rows, d.snap(0).rows);
    EXPECT_EQ(d.snap(4).rows, d.snap(1).rows);
    // the menu goes on where it was: Down, Enter chooses item 2
    ASSERT_EQ(d.results.size(), 1u);
    EXPECT_EQ(d.results[0].substr(0, 8), "result 2");
    EXPECT_EQ(d.run.last().beeps, 0);
}

TEST(ToolkitHelp, MainMenuOverlayHasNoEscToLeave) {
    DriverRun d = drive("menu", "{F12}{snap}{Esc}");
    ASSERT_GE(d.run.snaps.size(), 1u);
    EXPECT_TRUE(has(d.snap(0), "X  EXIT KESTREL")) << d.snap(0).screen();
    EXPECT_TRUE(has(d.snap(0), "R  REPORTS")) << d.snap(0).screen();
    EXPECT_FALSE(has(d.snap(0), "back to the previous menu")) << d.snap(0).screen();
}

TEST(ToolkitHelp, FieldOverlayShowsTheClearKeyAndTheFieldGoesOn) {
    DriverRun d = drive("field", "AB{snap}{attr}{F12}{snap}{Esc}{snap}{attr}C{Enter}",
                        {{"TOOLKIT_WIDTH", "8"}, {"TOOLKIT_CLASS", "N"}});
    ASSERT_GE(d.run.snaps.size(), 5u);
    EXPECT_TRUE(has(d.snap(2), "Ctrl-Y")) << d.snap(2).screen();
    EXPECT_TRUE(has(d.snap(2), "clear the whole field")) << d.snap(2).screen();
    EXPECT_EQ(d.snap(3).rows, d.snap(0).rows);
    EXPECT_EQ(d.snap(4).rows, d.snap(1).rows);
    ASSERT_EQ(d.results.size(), 1u);
    EXPECT_EQ(d.results[0].substr(0, 11), "text=[ABC] ");
}
