// veqtbip2: the indexed-tab control, window class "VeqIndexedTab". The
// library registers the class when the module loader brings it in (loaded
// by name as "veqtbi$$") and exports nothing else but veq_ident. Its owner
// drives it with the messages below and hears the notifications.
#pragma once

#include <cstdint>

#include "veq/pm_types.h"

// The record of message TBM_ADDTAB.
struct tagTBIADDTAB {
  int16_t setId;
  int16_t tabId;
  const char *label;  // '_' first: a disabled tab; '~' marks the mnemonic
  void *user;         // the owner's pointer, answered by TBM_QUERYUSER
};

// Messages (ids: set in the high word, tab in the low word of mp2).
inline constexpr uint32_t
  TBM_QUERYUSER = 0x120A,      // () the query tab's user pointer, 0 for none
  TBM_QUERYSETS = 0x120B,      // () the number of sets
  TBM_QUERYTABS = 0x120C,      // () the number of tabs of the query set
  TBM_SELECTTAB = 0x120D,      // (0, ids) selects the tab and notifies
  TBM_QUERYLABEL = 0x120E,     // () 0
  TBM_SETLABEL = 0x120F,       // (0, label) the active tab's new label
  TBM_INHIBITREDRAW = 0x1210,  // (1 stop / 0 redraw again)
  TBM_ADDTAB = 0x1211,         // (0, tagTBIADDTAB *) 1
  TBM_DELETETAB = 0x1212,      // (0, ids) 1
  TBM_MNEMONIC = 0x1213,       // (character) -1 when a tab has it (it is selected), else 0
  TBM_SETQUERYIDS = 0x1214,    // (0, ids): -2 no set, -1 no tab, 1 disabled, 0 selectable
  TBM_SETQUERYINDEXES = 0x1215,  // (0, indexes): as TBM_SETQUERYIDS
  TBM_QUERYQUERYIDS = 0x1216,  // () the query position's ids
  TBM_SETRUNNING = 0x1217,     // (1 running, 0 design mode) 1
  TBM_QUERYACTIVEIDS = 0x1218, // () the active ids, 0xFFFF each without an active tab
  TBM_DELETECURRENT = 0x1219,  // () deletes the query tab, 1
  TBM_PLACEINPAGE = 0x121E;    // (window) places the window in the page area, 1

// Notifications: WM_COMMAND to the parent, code in the high word and the
// control id in the low word of mp1.
inline constexpr uint16_t TBN_SETFOCUS = 0x1200, TBN_KILLFOCUS = 0x1201, TBN_ACTIVATED = 0x1202,
                          TBN_DEACTIVATED = 0x1203, TBN_CHANGING = 0x1204;
