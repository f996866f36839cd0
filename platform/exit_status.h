// The exit statuses of the command-line tools (ledgercheck, ledgerrepair,
// ledgerjournal, ledgerimport, kestrel-demo, kestrel). One table for all of
// them: the README and the manual page list the same.
//
//   status  name                  meaning
//   0       kExitOk               done: the ledger is sound, the file was
//                                 written, the plan shown or posted, the
//                                 demo books written (or there already)
//   1       kExitFailed           the work was refused or failed: faults
//                                 found (ledgercheck) or left (ledgerrepair),
//                                 a file that cannot be read or written, a
//                                 statement refused (nothing posted); for
//                                 kestrel: the data directory cannot be made
//                                 or entered, or KESTRL cannot be started
//   2       kExitUsage            a wrong option or argument (the usage is
//                                 printed on standard error)
//   2       kExitNoLedger         no ledger to work on: ledgercheck cannot
//                                 open it at all; ledgerrepair finds no
//                                 directory, no ledger, cannot make its lock
//                                 file, or cannot repair it at all; kestrel
//                                 has no data directory (neither --home, nor
//                                 XDG_DATA_HOME, nor HOME)
//   3       kExitUnreadable       ledgerrepair: records that cannot be read,
//                                 and no --drop-unreadable (nothing changed)
//   3       kExitDifference       ledgerimport --reconcile: the books and the
//                                 statement's closing balance differ
//   4       kExitInUse            the ledger is in use by a run of KESTREL
//
// Errors and the usage go to standard error; a tool's report (the check's
// findings, the repair's changes, the import's table, the journal) to
// standard output.
#pragma once

namespace kes {

enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitNoLedger = 2,
    kExitUnreadable = 3,
    kExitDifference = 3,
    kExitInUse = 4,
};

}  // namespace kes
