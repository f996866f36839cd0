// The numbers of the message table (console/messages.cpp holds the texts).
// Screens show them with show_message; the ledger's rules return them for a
// refusal, kMsgNone meaning done. The numbers are fixed: the launcher copies
// the table into the state block, entry n at index n.
#pragma once

namespace kes {

enum MessageNumber : int {
    kMsgNone = 0,                 // blanks the message line
    kMsgAccountOutOfRange = 1,    // "ACCOUNT NUMBER OUT OF RANGE"
    kMsgAccountOnFile = 2,        // "ACCOUNT ALREADY ON FILE"
    kMsgOpenMainFirst = 3,        // "OPEN MAIN ACCOUNT FIRST"
    kMsgNoAccountsInCategory = 4, // "NO ACCOUNTS ON FILE IN THIS CATEGORY"
    kMsgNotInChart = 5,           // "NOT IN CHART OF ACCOUNTS"
    kMsgDeleteSubFirst = 6,       // "DELETE SUB-ACCOUNT FIRST"
    kMsgRestoreMainFirst = 7,     // "RESTORE MAIN ACCOUNT FIRST"
    kMsgMonthOutOfRange = 8,      // "MONTH OUT OF RANGE"
    kMsgDayOutOfRange = 9,        // "DAY OUT OF RANGE"
    kMsgDateAlreadyClosed = 10,   // "DATE ALREADY CLOSED"
    kMsgDescriptionBlank = 11,    // "DESCRIPTION MAY NOT BE BLANK"
    kMsgZeroNotAllowed = 12,      // "ZERO NOT ALLOWED"
    kMsgAccountInactive = 13,     // "ACCOUNT IS INACTIVE"
    kMsgReferenceAnAccount = 14,  // "MUST REFERENCE AT LEAST ONE ACCOUNT"
    kMsgCheckNumberRange = 15,    // "CHECK NUMBER MUST BE > 0 AND < 32767"
    kMsgDateOutOfRange = 16,      // "DATE OUT OF RANGE, CLOSE CURRENT MONTH"
    kMsgChartFull = 17,           // "CHART OF ACCOUNTS FULL, PRESS ANY KEY"
    kMsgUpdatingLedger = 18,      // "UPDATING LEDGER, PLEASE WAIT."
    kMsgNullTransaction = 19,     // "NULL TRANSACTIONS NOT ALLOWED"
    kMsgDeleteUntilClosed = 20,   // "CANNOT DELETE ACCOUNT UNTIL ALL TRANSACTIONS CLOSED"
    kMsgLedgerYearClosed = 21,    // "LEDGER CLOSED FOR THE YEAR"
    kMsgHardCopyF10 = 22,         // "FOR HARD COPY OUTPUT PRESS <F10>"
    kMsgTransactionsFull = 23,    // "TRANSACTIONS FILE FULL, PRESS ANY KEY"
    kMsgDataMustBeGiven = 24,     // "THIS DATA MUST BE GIVEN. CONTINUE (Y,N)? "
    kMsgBlank = 25,               // " "
    kMsgDateClosed = 26,          // "DATE CLOSED"
    kMsgCloseTwelveFirst = 27,    // "CLOSE TWELVE MONTHS FIRST."
    kMsgYearClosed = 28,          // "YEAR CLOSED."
    kMsgChooseNewFilename = 29,   // "CHOOSE A NEW FILENAME OR DIFFERENT DRIVE"
    kMsgPrinterNotReady = 30,     // "PRINTER NOT READY"
    kMsgResumeOrCancel = 31,      // " PRESS <space bar> TO RESUME, <Esc> TO CANCEL."
    kMsgPressAnyKey = 32,         // "PRESS ANY KEY."
    kMsgInvalidDrive = 33,        // "INVALID DRIVE SPECIFICATION."
    kMsgInvalidPath = 34,         // "INVALID PATH SPECIFICATION."
    kMsgLedgerNameRequired = 35,  // "LEDGER NAME REQUIRED.  USE <Esc> TO EXIT."
    kMsgInvalidFilename = 36,     // "INVALID FILENAME SPECIFICATION."
    kMsgPathNotFound = 37,        // "PATH NOT FOUND."
    kMsgUseSubAccount = 38,       // "USE APPROPRIATE SUB-ACCOUNT."
};

}  // namespace kes
