// Call log of the runtime: for each call of the dispatcher a record before
// and one after it, with the whole parameter block and its data items in
// hexadecimal, in the text file <TMP>\<VEQ_LFILE or "veq">.log. The file is
// created anew (an old one removed) when the first record is written and
// stays open until hoi_logClose.
//
// Until the root record of the runtime exists, the log's switch word, its
// file and the main parameter block are kept here.
#pragma once

#include "veq/hoi_pb.h"

extern "C" {

enum : int {
  HOI_LOG_OFF = 0,
  HOI_LOG_EXTERNAL = 0x10000,  // calls of depth 1
  HOI_LOG_INTERNAL = 0x20000,  // deeper calls
};

// Writes the record of a call of depth depth (1: external): kind 1 before the
// call, kind 2 after it. Nothing when the switch word does not cover the
// depth; when the file cannot be created logging switches itself off.
void hoi_log(int depth, int kind, KOZ_PB *pb);
// The switch word: 0, 0x10000 or 0x30000.
int hoi_logFlags(void);
void hoi_logSetFlags(int flags);
// Switches logging for a debugger event: 29 external calls, 30 external and
// internal calls, 33 toggles external and 34 internal logging (switching one
// on switches the other off). When logging ends while the file is open, a
// closing "LOGGING TURNED OFF" block is written. Returns 0. The on/off state
// of the two kinds is kept here; showing it in the status line is left to
// the window handler's indicators.
int hoi_toglog(int event);
// The main parameter block, whose data area starts with a copy of the block.
void hoi_logSetMain(KOZ_PB *pb);
// Closes the log file (shut-down); the next record starts a new file.
void hoi_logClose(void);

}  // extern "C"
