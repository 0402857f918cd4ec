// The line debugger of VEQ-Basic, as the statement loop calls it.
//
// Least form until the debuggers are built: no debugger window opens; every
// request answers 0 (the debugger does not stay active, the program runs
// on).
#pragma once

extern "C" {

// Requests: 0 open, 1 close, 10 does the debugger stay active before a
// line (0 no), 11 the step prompt before a statement (the new debug flag),
// 20 let the program run on.
enum : int {
  BAS_D00_OPEN = 0,
  BAS_D00_CLOSE = 1,
  BAS_D00_ACTIVE = 10,
  BAS_D00_STEP = 11,
  BAS_D00_RUN = 20,
};

int bas_d00_debug(int code);

// The text shown with the program the debugger opens for (field code:
// "(sec = SECTION N  fid = FIELD  type = pre )"); null none. The last text
// given stays readable (bas_d00_lastTrace) until the next.
void bas_d00_trace(const char *text);
const char *bas_d00_lastTrace(void);

// The line debugger's keys while a graph debugger runs: dimmed and back;
// switching the line debugger on or off; leaving its run-to-end mode.
void bas_d00_dimm(void);
void bas_d00_undimm(void);
void bas_d00_debToggle(void);
void bas_d00_runFlagOff(void);

}  // extern "C"
