// The state block: every variable shared by the five programs. It passes
// unchanged from program to program at each hand-over (platform/handover).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "ledger/ledger_state.h"

namespace kes {

// Entry 0 of items stays unused, which leaves room for 13 choices, and the REPORTS menu fills them
// all; count tells how many are in use, from 1 on.
struct MenuDef {
    std::string title;
    int16_t count = 0;
    std::array<std::string, 14> items{};  // 1-based
};

// A "fixed field" below is part of the layout every program hands on: it
// keeps its place and name although no program reads it.
struct StateBlock : OpenLedger {
    // settings in force, screen and printing
    int16_t printerType = 1;
    // The state block's shared working value, under its fixed name. Here it
    // holds the transaction form's lower display: 1 while the chart windows
    // are shown (Alt-A), 0 for the transaction list (Alt-T); read through
    // chart_windows_shown().
    int16_t workCounter = 0;
    int16_t screenLines = 25;
    int16_t attrNormal = 7;
    int16_t attrHighlight = 0x70;
    int16_t printerCompressedCode = 15;
    int16_t printerNormalCode = 18;
    float reportBodyLines = 53;
    int16_t reportTopMargin = 3;
    int16_t reportBottomMargin = 3;
    int16_t notationDebitCredit = 0;
    int16_t soundOn = -1;
    int16_t subAccountsIncluded = -1;
    int16_t ledgerJustOpened = -1;  // fixed field: set on every opening, read by no program
    float mainMenuReached = 0;
    int16_t outputToPrinter = 0;
    int16_t maxAccounts = 300;
    int16_t maxTransactions = 1200;
    int16_t errorContext = 0;
    std::string ruleLine = std::string(79, '=');  // fixed field, read by no program
    int16_t outputDevice = 3;
    float mainMenuChoice = 1;
    float previousMainChoice = 0;
    // Fixed fields of the layout, carried from program to program with their
    // start values; no program reads them.
    int16_t workValueA = 3;
    int16_t workValueB = 2;
    int16_t accountsWorkFlag = 0;
    int16_t reportsWorkValue = 0;
    // record lengths and file numbers of the ledger files (fixed fields, read
    // by no program: the ledger files take theirs from ledger/layout.h)
    std::array<int16_t, 5> recordLengths{0, 256, 200, 64, 128};
    std::array<int16_t, 6> fileNumbers{0, 1, 2, 3, 4, 5};

    // fixed tables (1-based)
    std::array<std::string, 14> monthNames{};
    std::array<int16_t, 13> daysInMonth{};
    std::array<int16_t, 13> monthStartDay{};
    std::array<std::string, 5> categoryNames{};
    std::array<std::string, 4> deviceNames{};
    std::array<int16_t, 9> signTable{};  // fixed field: postings use kSignTable
    std::array<MenuDef, 4> menus{};  // 1 main, 2 reports, 3 utilities
    std::array<std::string, 39> messages{};

    // working tables of the console toolkit
    std::array<int16_t, 81> editBuffer{};  // fixed field: the last field edited, read by no program
    std::array<std::string, 15> currentMenu{};
    std::string menuPath = std::string(1, '\x01');
    int16_t insertMode = 0;
    float showEditMode = 0;

    // choices and tax settings
    int16_t subAccountBlankMain = 0;
    int16_t requireCheckNumber = 0;
    int16_t mainAccountPosting = -1;
    double reportBrowse = 0;
    int16_t editClosedMonths = 0;
    int16_t reportMargin = 0;
    int16_t dateFormatMonthFirst = -1;
    std::string dateFormatText = "MM-DD";
    int16_t gstEnabled = 0;
    std::string gstRate = "0";
    std::string gstLiabilityAccount;
    std::string currencyScreenChar = "$";
    std::string currencyPrinterChar = "$";
    std::string printerSetupCodes;
    int16_t barGraphScreenCode1 = 176;
    int16_t barGraphScreenCode2 = 177;
    int16_t barGraphPrinterCode1 = 223;
    int16_t barGraphPrinterCode2 = 185;
    int16_t currencyScreenCode = 7;  // item 1 of the settings file, written back as read

    // report account selection: one flag per account index position
    std::array<int16_t, kMaxAccounts + 1> accountSelected{};

    // colour table: entry 0 the colour flag, 1..12 attributes
    std::array<int16_t, 13> colorTable{};
};

// The one field list for both directions: S is const StateBlock when writing and StateBlock when
// reading. The order of calls is the byte layout, so moving, adding or dropping a line changes it.
// The constraint keeps this template from also accepting the OpenLedger base.
template <class S, class F>
void visit_fields(S& s, F&& f)
    requires std::is_same_v<std::remove_const_t<S>, StateBlock>
{
    // The cast selects the visitor of the base part, which comes first in the bytes. With s itself
    // the call would match this template again. f is passed on as an lvalue because it is used
    // again below.
    visit_fields(static_cast<std::conditional_t<std::is_const_v<S>, const OpenLedger&, OpenLedger&>>(s), f);
    f("printerType", s.printerType);
    f("workCounter", s.workCounter);
    f("screenLines", s.screenLines);
    f("attrNormal", s.attrNormal);
    f("attrHighlight", s.attrHighlight);
    f("printerCompressedCode", s.printerCompressedCode);
    f("printerNormalCode", s.printerNormalCode);
    f("reportBodyLines", s.reportBodyLines);
    f("reportTopMargin", s.reportTopMargin);
    f("reportBottomMargin", s.reportBottomMargin);
    f("notationDebitCredit", s.notationDebitCredit);
    f("soundOn", s.soundOn);
    f("subAccountsIncluded", s.subAccountsIncluded);
    f("ledgerJustOpened", s.ledgerJustOpened);
    f("mainMenuReached", s.mainMenuReached);
    f("outputToPrinter", s.outputToPrinter);
    f("maxAccounts", s.maxAccounts);
    f("maxTransactions", s.maxTransactions);
    f("errorContext", s.errorContext);
    f("ruleLine", s.ruleLine);
    f("outputDevice", s.outputDevice);
    f("mainMenuChoice", s.mainMenuChoice);
    f("previousMainChoice", s.previousMainChoice);
    f("workValueA", s.workValueA);
    f("workValueB", s.workValueB);
    f("accountsWorkFlag", s.accountsWorkFlag);
    f("reportsWorkValue", s.reportsWorkValue);
    // A table is passed whole. Its length is not stored, so these five int16_t values take exactly
    // 10 bytes, and a resized array shifts everything after it.
    f("recordLengths", s.recordLengths);
    f("fileNumbers", s.fileNumbers);
    f("monthNames", s.monthNames);
    f("daysInMonth", s.daysInMonth);
    f("monthStartDay", s.monthStartDay);
    f("categoryNames", s.categoryNames);
    f("deviceNames", s.deviceNames);
    f("signTable", s.signTable);
    // All four menus are visited, the unused entry 0 too, so the three names come up four times
    // and cannot serve as unique keys.
    for (auto& m : s.menus) {
        f("menu.title", m.title);
        f("menu.count", m.count);
        f("menu.items", m.items);
    }
    f("messages", s.messages);
    f("editBuffer", s.editBuffer);
    f("currentMenu", s.currentMenu);
    f("menuPath", s.menuPath);
    f("insertMode", s.insertMode);
    f("showEditMode", s.showEditMode);
    f("subAccountBlankMain", s.subAccountBlankMain);
    f("requireCheckNumber", s.requireCheckNumber);
    f("mainAccountPosting", s.mainAccountPosting);
    f("reportBrowse", s.reportBrowse);
    f("editClosedMonths", s.editClosedMonths);
    f("reportMargin", s.reportMargin);
    f("dateFormatMonthFirst", s.dateFormatMonthFirst);
    f("dateFormatText", s.dateFormatText);
    f("gstEnabled", s.gstEnabled);
    f("gstRate", s.gstRate);
    f("gstLiabilityAccount", s.gstLiabilityAccount);
    f("currencyScreenChar", s.currencyScreenChar);
    f("currencyPrinterChar", s.currencyPrinterChar);
    f("printerSetupCodes", s.printerSetupCodes);
    f("barGraphScreenCode1", s.barGraphScreenCode1);
    f("barGraphScreenCode2", s.barGraphScreenCode2);
    f("barGraphPrinterCode1", s.barGraphPrinterCode1);
    f("barGraphPrinterCode2", s.barGraphPrinterCode2);
    f("currencyScreenCode", s.currencyScreenCode);
    // Takes 2 * (kMaxAccounts + 1) bytes, so programs exchanging the block must agree on that
    // constant.
    f("accountSelected", s.accountSelected);
    f("colorTable", s.colorTable);
}

// The one state block of the running program.
StateBlock& state();

// Serialises every field bit-exactly (for the hand-over) and back.
std::string serialize_state(const StateBlock& s);
// The same bytes appended to out.
void append_state(std::string& out, const StateBlock& s);
// Returns false when the bytes are not a complete state block.
bool deserialize_state(const std::string& bytes, StateBlock& s);
// True when every count and index of a received state block is within its
// tables (open_ledger_in_range and the state block's own); else false, the
// first value out of range in why.
bool state_in_range(const StateBlock& s, std::string* why = nullptr);

}  // namespace kes
