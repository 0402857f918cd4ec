// Opening and closing the window handler (rows vth_open and vth_close of
// the runtime's handler table, declared in veq/vth.h): the primary window
// and its placement from VEQ_PWIN, the preset function keys, the debugger
// soft keys, the accelerator rewrite, the process signal queue, the start
// and end subroutines ("stdsub.init", "stdsub.kill") and the pop-up bars.
#pragma once

#include <cstdint>

extern "C" {

struct SKH_BAR;

// The primary frame's place as VEQ_PWIN gives it.
struct VTH_PWIN {
  int32_t x, y, cx, cy;  // frame rectangle, y counted from the screen's bottom edge
  int32_t hidden;        // "in" in the braces
  int32_t menusOff;      // braces without "me": no pop-up bars
  int32_t maximise;      // "mx" in the braces, or the letter M
  int32_t minimise;      // "mn" in the braces (the root record's background flag)
};

// Works out the primary frame's place from a VEQ_PWIN text (null: none)
// for a screen of screenCx x screenCy pixels and icons iconCy pixels high.
// The text is read up to 511 characters; fields that are not numbers count
// as 0.
void vth_pwin(const char *text, int32_t screenCx, int32_t screenCy, int32_t iconCy, VTH_PWIN *out);

// The primary frame's creation flags: with a VEQ_PWIN text that starts
// with 'S' and holds braces, the icon and no-byte-alignment flags of
// `flags` plus the words in the braces ("cb" title bar, "sf" size border,
// "sm" system menu, "me" menu, "ma" and "mi" the buttons, "lf" a border,
// "df" a dialog border); else `flags` unchanged.
uint32_t vth_pwinFrameFlags(const char *text, uint32_t flags);

// The pop-up bar n (1 to 4; 0 the debugger's bar) made at open, or null.
SKH_BAR *vth_popupBar(int n);
// The user function-key items preset at open: item 0xC403 holds these
// bytes; the items 0xC411, 0xC412 and 0xC41F down to 0xC417 are empty.
extern const uint8_t vth_presetKeys[53];

}  // extern "C"
