// The items of the settings file KEST.DAT in file order, with the line each
// stands on, and the lines of the startup-path file KESTPATH.DAT. The
// settings writer breaks its lines where this table does, and docs/FILES.md
// is generated from it.
#pragma once
#include <array>

#include "platform/layout.h"

namespace kes {

inline constexpr std::array kSettingsItems{
    TextItem{1, 1, "currencyScreenCode", "integer", "7", "currency screen code (a copy; no reader takes it)"},
    TextItem{2, 1, "colorFlag", "integer", "0", "-1 colour display, 0 monochrome"},
    TextItem{3, 1, "pageLength", "integer", "66", "lines on a printed page"},
    TextItem{4, 1, "textLength", "integer", "60", "lines of text on a printed page"},
    TextItem{5, 1, "printerCompressedCode", "integer", "15", "code that switches the printer to compressed type"},
    TextItem{6, 1, "printerNormalCode", "integer", "18", "code that switches the printer back to normal type"},
    TextItem{7, 1, "barGraphScreenCode1", "integer", "176", "character of the first bar on the screen"},
    TextItem{8, 1, "barGraphScreenCode2", "integer", "177", "character of the second bar on the screen"},
    TextItem{9, 1, "barGraphPrinterCode1", "integer", "223", "character of the first bar on the printer"},
    TextItem{10, 1, "barGraphPrinterCode2", "integer", "185", "character of the second bar on the printer"},
    TextItem{11, 1, "reportBodyLines", "number", "53", "text length minus 7"},
    TextItem{11, 2, "reportTopMargin", "integer", "3", "blank lines above the text of a printed page"},
    TextItem{11, 3, "reportBottomMargin", "integer", "3", "page length minus text length minus the top margin"},
    TextItem{11, 4, "notationDebitCredit", "integer", "0", "-1 DEBIT and CREDIT, 0 TO and FROM"},
    TextItem{11, 5, "soundOn", "integer", "-1", "-1 beeps on errors"},
    TextItem{11, 6, "printerType", "integer", "1 or 3", "1 PARALLEL, 2 SERIAL, 3 NONE, 4 OTHER"},
    TextItem{11, 7, "subAccountBlankMain", "integer", "-1", "-1 reports leave the main number blank on sub-account lines"},
    TextItem{11, 8, "requireCheckNumber", "integer", "0", "-1 a check number is required"},
    TextItem{11, 9, "mainAccountPosting", "integer", "-1", "-1 transactions may be posted to a main account"},
    TextItem{11, 10, "reportBrowse", "number", "-1", "-1 screen reports are shown in a browse window"},
    TextItem{11, 11, "editClosedMonths", "integer", "0", "-1 transactions may be added and edited in closed months"},
    TextItem{11, 12, "reportMargin", "integer", "0", "-1 printed reports get an added margin"},
    TextItem{11, 13, "dateFormatMonthFirst", "integer", "-1", "-1 dates as MM-DD, 0 as DD-MM"},
    TextItem{12, 1, "insertMode", "integer", "0", "-1 the field editor starts in insert mode"},
    TextItem{12, 2, "gstEnabled", "integer", "0", "-1 goods and services tax in use"},
    TextItem{12, 3, "gstRate", "text", "\"0\"", "tax rate in percent"},
    TextItem{12, 4, "gstLiabilityAccount", "text", "\"\"", "liability account that collects the tax, NNN.SS"},
    TextItem{12, 5, "currencyPair", "text", "\"$$\"", "currency character of the screen, then of the printer"},
    TextItem{12, 6, "printerSetupCodes", "text", "\"\"", "bytes sent to set the printer up"},
};

// Items a settings file must hold; later ones keep their initial values when missing.
constexpr int kSettingsRequiredItems = 16;

inline constexpr std::array kStartupPathLines{
    TextItem{1, 1, "dir", "text", "", "directory to use at start: drive letter, colon and path, no closing backslash"},
    TextItem{2, 1, "ledger", "text", "", "optional: name of the ledger to open at start, without extension"},
};

}  // namespace kes
