// Status line: row 3 of the runtime's handler table.
//
// Eighteen on/off indicators (insert mode, guidance, the debuggers, the call
// logs ...) and the application's status text. Every change of an indicator
// is published in the runtime buffer "@" as the number item name + "_t"
// ("+1" on, "+0" off); its customizing text is the text item name + "_x".
// Indicators reach the screen only through those items: slh_wtogg draws
// nothing. The status text goes to the tool bar's status buffer (item
// "status") when the tool bar shows the status, else to the current
// dialogue window's status area.
#pragma once

#include <cstdint>

#include "veq/hoi_func.h"

extern "C" {

struct HOI_DD;
struct SLH_MODE;  // a saved insert-indicator state (opaque)

enum : int {
  SLH_ON = 1, SLH_OFF = 2, SLH_TOGGLE = 3, SLH_QUERY = 4,
  SLH_COUNT = 18,
  SLH_AUTO = 0, SLH_GUID = 1, SLH_INSERT = 2,
  SLH_FRAME = 14,  // cell frames of grid windows
  SLH_BASECOL = 70,
  SLH_TEXTWIDTH = 60,  // characters of an application's status text
};

// The handler's operation table: init, kill com_nullf, open, close,
// receive com_nimpl, send; the count 6 and six further operations.
struct SLH_OTAB {
  HOI_HROW row;
  int count;
  int (*hito)(void);
  int (*switchIt)(int action, int index);
  int (*remo)(SLH_MODE *mode);
  SLH_MODE *(*stmo)(void);
  int (*uhto)(int index);
  int (*sect)(int type);
};
const SLH_OTAB *slh_otab(void);

int slh_init(HOI_DD *dd);
// Reads each indicator's customizing keys ("sl" code "on", "of", "an",
// "af", "tx"; a missing key keeps the built-in), publishes "_x" and "_t",
// switches all off and, with option letter 'g', the guidance on. 0.
int slh_open(HOI_DD *dd);
// Frees the saved modes. 0.
int slh_close(HOI_DD *dd);
int slh_send(HOI_DD *dd);
int slh_hito(void);

// Applies action to indicator index: the previous state (0 or 1), or -1 for
// an action other than 1 to 4 or an index outside 0 to 17. A change is
// drawn (slh_wtogg) and published.
int slh_switch(int action, int index);
// Draws one indicator: nothing; the column.
int slh_wtogg(int col, int ch, uint32_t attr);
// Redraws indicator index (all when negative) and resets the shown section
// type. 0.
int slh_uhto(int index);
// Shows the mode text of a section type (first four characters of
// "slTsec" 3, "slPsec" 1, "slDsec" 0, "slMsec" 2, else empty): nothing when
// the type is the one shown and not -1. 0.
int slh_sect(int type);
// Type 1: the status text to the tool bar's status buffer or the window.
// Other types show nothing. 0.
int slh_write(int type, int, int, const char *text);
// Types 0 and 3 switch every indicator off without publishing; type 1
// clears the status text. 0.
int slh_erase(int type);
// The Basic status statement: clears the text and shows the first 60
// characters of a non-empty one. 0, 51 without memory.
int slh_wrappl(uint32_t attr, const char *text);
// Saves the insert indicator's state at the end of the mode chain: the
// record, null without memory.
SLH_MODE *slh_stmo(void);
// Restores the insert indicator from a saved record and removes it: 0, or
// 90 when the record is not in the chain.
int slh_remo(SLH_MODE *mode);

// For tests and the demo: the section type last shown (-1 none), its text,
// an indicator's column, on and off characters and attributes, and the
// status text last shown.
int slh_sectShown(void);
const char *slh_sectText(void);
int slh_column(int index);
int slh_onChar(int index);
int slh_offChar(int index);
uint32_t slh_onAttr(int index);
uint32_t slh_offAttr(int index);
const char *slh_statusText(void);

}  // extern "C"
