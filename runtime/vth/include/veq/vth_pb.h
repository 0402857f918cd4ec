// Soft-key push buttons: a push-button bar (display kind 4) shown as a row
// of buttons along the bottom of its list window.
#pragma once

#include <cstdint>

#include "veq/pm.h"

extern "C" {

struct VTH_LS;

// One button of a window.
struct VTH_PB {
  VTH_PB *next;          // the window's next button
  PM_HWND hwnd;
  uint16_t id;           // 1000 + the window's button counter
  VTH_LS *ls;
  void *bar;             // the soft-key bar it belongs to
  int32_t x, y, cx, cy;  // pixels in the client
  uint8_t keyKind;       // 4
  uint8_t keyValue;      // 'a' + i
  uint8_t mnemonic;      // upper-case character after '~', 0 none
  uint8_t permDisabled;  // the label began with '_'
  char text[128];        // as shown
};

// Adds a button with the label to the window: a leading '_' disables it for
// good, "\t" (a tab) ends the label (the rest is the shortcut text), '~'
// marks the mnemonic. The first button makes room below the window. The
// record, or null.
VTH_PB *vth_adpb(VTH_LS *ls, void *bar, const char *label, int keyKind, int keyValue);
// For the window's buttons (of the bar, or all for null): 0 removes, 1
// disables, 2 enables; buttons disabled for good stay so. 1.
int vth_clpb(int op, VTH_LS *ls, void *bar);
// Removes one button. 1.
int vth_rmpb(VTH_LS *ls, VTH_PB *button);
// Presses the button whose mnemonic is the character (upper case): 1, or 0
// when none has it. (Declared with the key road in veq/vth_key.h too.)
int vth_scpb(VTH_LS *ls, int character);
// The window's buttons in order (null none) and their count.
VTH_PB *vth_pbFirst(VTH_LS *ls);
int vth_pbCount(VTH_LS *ls);

}  // extern "C"
